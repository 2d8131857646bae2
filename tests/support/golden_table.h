// The golden table: SHA-256 hashes of rendered pixels by case name, in
// tests/golden/render_hashes.txt. A test checks its cases against the table,
// or, with ORBIVANE_UPDATE_GOLDEN set, records them in it (other tests' rows
// are kept). Regenerate only for an intended change of pixels.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace orbivane::testing {

// The hash of a header (size and format) and the pixels after it.
inline std::string PixelHash(const std::string& header, const void* data, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, header.data(), header.size());
    EVP_DigestUpdate(ctx, data, size);
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

inline bool UpdatingGoldenTable() { return std::getenv("ORBIVANE_UPDATE_GOLDEN") != nullptr; }

inline std::map<std::string, std::string> ReadGoldenTable(const std::string& path) {
    std::map<std::string, std::string> table;
    std::ifstream in(path);
    std::string name, hash;
    while (in >> name >> hash) table[name] = hash;
    return table;
}

// Checks the hashes against the table, or records them in it when updating.
inline void CheckGoldenHashes(const std::string& path, const std::map<std::string, std::string>& hashes) {
    std::map<std::string, std::string> table = ReadGoldenTable(path);
    if (!UpdatingGoldenTable()) {
        for (const auto& [name, hash] : hashes) {
            const auto it = table.find(name);
            ASSERT_NE(it, table.end()) << name << ": no recorded hash; run scripts/update_golden.sh";
            EXPECT_EQ(hash, it->second) << name;
        }
        return;
    }
    for (const auto& [name, hash] : hashes) table[name] = hash;
    std::ofstream out(path);
    for (const auto& [name, hash] : table) out << name << ' ' << hash << '\n';
    ASSERT_TRUE(out.good()) << path;
}

}  // namespace orbivane::testing
