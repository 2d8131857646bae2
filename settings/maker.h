// Facts about the maker that several parts of the product show or write.
#pragma once

namespace orbivane {

// Opened by the About box, written into exported documents.
inline constexpr const char* kMakerWebAddress = "https://tarnwick.example/orbivane/";

// The About box: its title, its text and its button.
inline constexpr const char* kAboutTitle = "About";
inline constexpr const char* kAboutText =
    "Orbivane renders procedural planets: a lit globe, or one of thirteen maps of the same planet, from about sixty "
    "parameters and a seed.";
inline constexpr const char* kAboutWebButton = "Visit Tarnwick's website...";

}  // namespace orbivane
