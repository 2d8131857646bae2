// Facts about the maker that several parts of the product show or write.
#pragma once

namespace orbivane {

// Opened by the About box, written into exported documents.
inline constexpr const char* kMakerWebAddress = "https://tarnwick.example/orbivane/";

}  // namespace orbivane
