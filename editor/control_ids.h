// The editor's controls and pictures by name: the ids the layout table and
// the artwork use, so that code names what it means. Every other control (the
// sliders, boxes, labels, chips and balls of the parameters) is found through
// the parameter table (ControlFor).
#pragma once

namespace orbivane::editor {

enum ControlId : int {
    kCancelButton = 2,
    kOkButton = 3,
    kCloudsButton = 17,
    kPreviewPane = 18,
    kAboutPicture = 25,
    kSaveButton = 26,
    kResetButton = 27,  // plain settings
    kZoomInButton = 32,
    kZoomOutButton = 33,
    kActualPixelsButton = 34,  // "%": the zoom's caption
    kOpenButton = 35,
    kRealCloudsCheck = 48,
    kLayersButton = 71,
    kDiceButton = 72,
    kModeList = 73,
    kUndoButton = 74,
    kEcceButton = 75,  // a new seed
    kStatusLine = 76,
    kInformationButton = 116,
    kDotPreview = 119,
    kFirstMemoryDot = 121,
    kCitiesLabel = 147,
    kLightLabel = 148,
    kSeedLabel = 149,  // the planet's random seed, beside the new-seed button
    kPresetsPageButton = 150,
    // Not a control: one second without typing in a number box.
    kCommitTimer = 777,
};

constexpr int kMemoryDots = 25;

enum ArtworkId : int {
    kBlueTrack = 101,
    kOrangeTrack = 102,
    kSliderThumb = 120,
    kBallMarker = 122,
    kBallFace = 180,
    kDotPreviewFrame = 217,
    kPanel = 239,
    kAboutArtwork = 300,
};

}  // namespace orbivane::editor
