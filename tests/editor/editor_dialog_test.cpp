// The editor window's real widgets, driven off screen with Qt Test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

#include <gd.h>
#include <unistd.h>

#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "clouds/cloud_cache.h"
#include "clouds/cloud_fetch.h"
#include "clouds/cloud_source.h"
#include "editor/about_box.h"
#include "editor/cloud_chooser.h"
#include "editor/cloud_host.h"
#include "editor/control_math.h"
#include "editor/control_table.h"
#include "editor/editor_dialog.h"
#include "editor/preview_geometry.h"
#include "editor/show_editor.h"
#include "frame/real_clouds.h"
#include "frame/run_editor.h"
#include "settings/cache_files.h"
#include "settings/parameter_table.h"
#include "settings/settings_file.h"
#include "tests/editor/editor_test_hosts.h"
#include "tests/support/old_settings_file.h"
#include "tests/support/working_folders.h"

namespace orbivane::editor {
namespace {

// A host that counts what the editor asks of it.
struct Counts {
    // Rises with each previewRefreshed signal, which says that the editor rebuilt the preview, not
    // that a host drew anything.
    int previews = 0;
    // One entry for each recorded undo step, in order: the id it was recorded under and how it was
    // pushed.
    std::vector<std::pair<int, UndoPush>> undo;
};

// Only the cloud question is answered; the other callbacks keep their defaults. The dialog
// therefore has no display service, and its preview rebuilds are seen through the signals that
// Watch connects. haveClouds is captured by value, since the host outlives this call.
EditorHost CountingHost(bool haveClouds = false) {
    EditorHost host;
    host.cloudImageAvailable = [haveClouds] { return haveClouds; };
    return host;
}

// Counts the dialog's preview rebuilds and undo steps.
void Watch(EditorDialog& dialog, Counts& counts) {
    // Both connections keep a reference to counts, so counts has to outlive the dialog; the tests
    // declare it first. Because a dialog must exist before it can be watched, what it emits while
    // being built is not counted.
    QObject::connect(&dialog, &EditorDialog::previewRefreshed, [&counts] { ++counts.previews; });
    QObject::connect(&dialog, &EditorDialog::undoRecorded,
                     [&counts](int id, UndoPush push) { counts.undo.emplace_back(id, push); });
}

// Two satellite sources, both there.
CloudSourceList TwoSources() { return CloudSourceList{6, {{"first", true}, {"second", true}}}; }

// Follows the links both ways: from the slider to its number box and back, then to its label and
// the text the label shows. A wrong id in one of these links breaks the chain.
TEST(ControlTable, EverySliderParameterHasItsBoxAndLabel) {
    int sliders = 0;
    for (const ParameterSpec& spec : kParameters) {
        if (spec.kind != ParamKind::Slider || spec.control < 0) continue;
        ++sliders;
        const ControlDescriptor d = DescribeControl(spec.control);
        EXPECT_EQ(d.kind, ControlKind::Slider) << spec.name;
        EXPECT_EQ(KindOf(d.numberBoxId), ControlKind::NumberBox) << spec.name;
        EXPECT_EQ(DescribeControl(d.numberBoxId).sliderId, spec.control) << spec.name;
        const int label = LabelOf(spec.control);
        // ASSERT, because a negative id means there is no label to describe on the next line.
        ASSERT_GE(label, 0) << spec.name;
        EXPECT_STREQ(EditorString(DescribeControl(label).textIndex), spec.label) << spec.name;
    }
    // The exact count keeps the loop from passing when it finds nothing, and makes a slider added
    // or dropped show up here.
    EXPECT_EQ(sliders, 23);
    EXPECT_STREQ(EditorString(0), "-undef string-");
    EXPECT_STREQ(EditorString(48), "-undef string-");
    EXPECT_STREQ(EditorString(DescribeControl(LabelOf(ControlFor("light x"))).textIndex), "Light");
    // Placement: buttons 2 up and left, "%" 2 more up, the mode list 19 wider.
    EXPECT_EQ(PlacedRect(kOkButton).left, 887);
    EXPECT_EQ(PlacedRect(kActualPixelsButton).top, 400);
    EXPECT_EQ(PlacedRect(kModeList).right, 262);
}

// Every control in the window has a tool tip from the one table: what it
// does, and for a parameter its range.
TEST(EditorDialog, EveryControlSaysWhatItDoes) {
    PlanetSettings settings = Defaults();
    EditorDialog dialog(settings, CountingHost());
    int controls = 0;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        ++controls;
        EXPECT_FALSE(child->toolTip().isEmpty())
            << child->metaObject()->className() << " at " << child->geometry().x() << "," << child->geometry().y();
    }
    EXPECT_GE(controls, 100);
    EXPECT_EQ(dialog.ControlWidget(ControlFor("sea level"))->toolTip(),
              "Sea level: how much of the planet the sea covers (0 to 100)");
    EXPECT_EQ(dialog.NumberBox(BoxFor("sea level"))->toolTip(),
              dialog.ControlWidget(ControlFor("sea level"))->toolTip());
    EXPECT_TRUE(dialog.ControlWidget(ControlFor("light x"))->toolTip().startsWith("Light: "));
    // The mode list says what normal and composite do to the image, and each item what it draws.
    EXPECT_TRUE(dialog.ModeList()->toolTip().contains("normal replaces the selection with the planet on black"));
    EXPECT_TRUE(dialog.ModeList()->toolTip().contains("composite lays the planet over the image"));
    ASSERT_EQ(dialog.ModeList()->count(), 14);
    EXPECT_EQ(dialog.ModeList()->itemData(1, Qt::ToolTipRole).toString(),
              "composite: lays the lit planet and its air over the image (space stays transparent on a layer with "
              "transparency)");
    for (int i = 0; i < 14; ++i) EXPECT_FALSE(dialog.ModeList()->itemData(i, Qt::ToolTipRole).toString().isEmpty());
}

// Typing moves the slider at once but leaves the parameter, the text and the preview alone until
// the commit timer fires. The commit then stores the clamped whole number: 250 becomes 100 in
// slider, parameter and box. 12.9 is in range, so it is stored as 12 while the box keeps its text,
// and "planet" reads as 0 and also stays as typed.
TEST(EditorDialog, NumberBoxesClampTruncateAndCommitAfterASecond) {
    struct Row {
        const char* typed;
        int slider;         // at once
        int stored;         // the parameter once stored
        const char* reads;  // the box once stored
    } rows[] = {
        {"250", 100, 100, "100"},
        {"12.9", 12, 12, "12.9"},
        {"-5", 0, 0, "0"},
        {"planet", 0, 0, "planet"},  // reads as 0, which needs no clamping
    };
    for (const Row& r : rows) {
        PlanetSettings settings = Defaults();
        Counts counts;
        EditorDialog dialog(settings, CountingHost());
        Watch(dialog, counts);
        QLineEdit* box = dialog.NumberBox(BoxFor("sea level"));
        box->selectAll();
        QTest::keyClicks(box, r.typed);
        EXPECT_EQ(dialog.Value(ControlFor("sea level")), r.slider) << r.typed;
        EXPECT_EQ(box->text(), r.typed) << "the text stays as typed until stored";
        EXPECT_TRUE(dialog.CommitTimerActive());
        EXPECT_EQ(counts.previews, 0);
        dialog.FireCommitTimer();
        EXPECT_EQ(settings.SeaLevel, r.stored) << r.typed;
        EXPECT_EQ(box->text(), r.reads) << r.typed;
        EXPECT_EQ(counts.previews, 1) << r.typed;
        ASSERT_EQ(counts.undo.size(), 1u) << r.typed;
        // A commit from a number box is recorded under 777, where a slider drag uses the slider's
        // own id.
        EXPECT_EQ(counts.undo[0].first, 777);
        EXPECT_EQ(counts.undo[0].second, UndoPush::Memory);
    }
    // The real timer: one rebuild a second after the last keystroke.
    PlanetSettings settings = Defaults();
    Counts counts;
    EditorDialog dialog(settings, CountingHost());
    Watch(dialog, counts);
    QTest::keyClicks(dialog.NumberBox(BoxFor("sea level")), "7");
    // The second key comes at 500 ms. The check at 1200 ms is past a second since the first key
    // but only 700 ms since the second, so nothing may have happened; by 1800 ms the second key is
    // 1300 ms old and one rebuild is due.
    QTest::qWait(500);
    QTest::keyClicks(dialog.NumberBox(BoxFor("sea level")), "1");
    QTest::qWait(700);
    EXPECT_EQ(counts.previews, 0) << "the second keystroke restarted the timer";
    QTest::qWait(600);
    EXPECT_EQ(counts.previews, 1);
    EXPECT_EQ(counts.undo.size(), 1u);
}

TEST(EditorDialog, OpeningStoresOnceAndCancelRestores) {
    PlanetSettings settings = Defaults();
    // 150 lies above the slider's limit of 100, so opening changes it, and a Cancel that only
    // undid the user's edits would leave 100.
    settings.SeaLevel = 150;  // from a script
    const PlanetSettings scripted = settings;
    Counts counts;
    {
        EditorDialog dialog(settings, CountingHost());
        Watch(dialog, counts);
        EXPECT_EQ(settings.SeaLevel, 100) << "opening stores every control once";
        EXPECT_EQ(dialog.NumberBox(BoxFor("sea level"))->text(), "100");
        dialog.NumberBox(BoxFor("planet size"))->setText("12");
        dialog.CheckBox(ControlFor("backlighting"))->click();
        // Stores the controls now, as the text in the number box would otherwise wait for its
        // timer.
        dialog.StoreControls();
        EXPECT_EQ(settings.PlanetSize, 12);
        dialog.Command(kCancelButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(settings.PlanetSize, scripted.PlanetSize);
    EXPECT_EQ(settings.Backlighting, scripted.Backlighting);
    EXPECT_EQ(settings.SeaLevel, 150) << "Cancel restores the settings from before the window opened";
}

// The slider and its number box follow the mouse during the drag, but the preview is rebuilt only
// on release, with one undo step. x = -300 and x = 2000 lie far past the ends and give 0 and 100;
// x = 196 is the middle and gives 50.
TEST(EditorDialog, SliderDragsClampKeepTheCaptureAndRebuildOnRelease) {
    struct Row {
        int x;
        int value;
    } rows[] = {{-300, 0}, {2000, 100}, {196, 50}};
    for (const Row& r : rows) {
        PlanetSettings settings = Defaults();
        Counts counts;
        EditorDialog dialog(settings, CountingHost());
        Watch(dialog, counts);
        dialog.show();
        PanelMouse mouse(dialog);
        mouse.Press(Middle(ControlFor("sea level")));
        mouse.Move(QPoint(r.x, 700));  // outside the window: the capture holds
        EXPECT_EQ(dialog.Value(ControlFor("sea level")), r.value) << r.x;
        EXPECT_EQ(dialog.NumberBox(BoxFor("sea level"))->text().toInt(), r.value);
        EXPECT_EQ(counts.previews, 0) << "no rebuild during the drag";
        mouse.Release(QPoint(r.x, 700));
        EXPECT_EQ(settings.SeaLevel, r.value);
        EXPECT_EQ(counts.previews, 1);
        ASSERT_EQ(counts.undo.size(), 1u);
        EXPECT_EQ(counts.undo[0].first, ControlFor("sea level"));
    }
}

// The ball's centre is 43 right of and 41 below its corner, and its radius is 33. A point 20 to
// the right gives x = 20 / 33 = 0.606 and z = sqrt(1 - 400 / 1089) = 0.795, so the length stays 1.
// A point 500 above the centre is pulled back to the rim, giving (0, -1, 0). With Ctrl, 10 right
// and 10 down gives (0, 0, 1) and not x = y = 10 / 33.
TEST(EditorDialog, BallDragsGiveUnitVectors) {
    PlanetSettings settings = Defaults();
    Counts counts;
    EditorDialog dialog(settings, CountingHost());
    Watch(dialog, counts);
    dialog.show();
    const ControlRect ball = PlacedRect(ControlFor("light x"));
    struct Row {
        QPoint at;
        Qt::KeyboardModifiers keys;
        float x, y, z;
    } rows[] = {
        {QPoint(ball.left + 43 + 20, ball.top + 41), {}, 20.0f / 33, 0, std::sqrt(1 - 400.0f / 1089)},
        {QPoint(ball.left + 43, ball.top + 41 - 500), {}, 0, -1, 0},  // far outside: on the rim
        {QPoint(ball.left + 43 + 10, ball.top + 41 + 10), Qt::ControlModifier, 0, 0, 1},
    };
    PanelMouse mouse(dialog);
    for (const Row& r : rows) {
        // With Ctrl, the press itself drags (the mouse moves carry no keys here).
        mouse.Press(r.keys ? r.at : Middle(ControlFor("light x")), r.keys);
        if (!r.keys) mouse.Move(r.at);
        mouse.Release(r.at, r.keys);
        EXPECT_NEAR(settings.LightDirection[0], r.x, 1e-5);
        EXPECT_NEAR(settings.LightDirection[1], r.y, 1e-5);
        EXPECT_NEAR(settings.LightDirection[2], r.z, 1e-5);
    }
}

// The box may only stay ticked if the host has a picture. Without one the click is taken back, yet
// the preview is still rebuilt once.
TEST(EditorDialog, RealCloudsNeedADownloadedImage) {
    for (bool haveClouds : {false, true}) {
        PlanetSettings settings = Defaults();
        Counts counts;
        EditorDialog dialog(settings, CountingHost(haveClouds));
        Watch(dialog, counts);
        dialog.CheckBox(kRealCloudsCheck)->click();
        EXPECT_EQ(dialog.CheckBox(kRealCloudsCheck)->isChecked(), haveClouds);
        EXPECT_EQ(settings.RealClouds, haveClouds ? 1 : 0);
        EXPECT_EQ(counts.previews, 1);
    }
}

// A command that ticks "Real clouds" (here a memory dot kept with them on) is
// checked after it runs: without a picture the box ends unticked, and the
// status line says why.
TEST(EditorDialog, RealCloudsAreCheckedAfterTheCommandThatTicksThem) {
    const std::string folder = ::testing::TempDir() + "orbivane_real_after_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    PlanetSettings withClouds = Defaults();
    withClouds.RealClouds = 1;
    for (bool haveClouds : {false, true}) {
        ASSERT_TRUE(SaveDot(3, withClouds));
        std::int32_t words[kMemoryDots] = {};
        words[3] = 0x10000 | 1;  // kept
        PlanetSettings settings = Defaults();
        Counts counts;
        EditorHost host = CountingHost(haveClouds);
        host.dotWords = words;
        EditorDialog dialog(settings, host);
        Watch(dialog, counts);
        ClickDot(dialog, 3);
        EXPECT_EQ(dialog.CheckBox(kRealCloudsCheck)->isChecked(), haveClouds);
        EXPECT_EQ(settings.RealClouds, haveClouds ? 1 : 0);
        EXPECT_EQ(dialog.StatusText().contains("no satellite picture"), !haveClouds)
            << dialog.StatusText().toStdString();
        // The note gives the status line back to the settings' name after a few seconds.
        if (!haveClouds) {
            for (int waited = 0; waited < 8000 && dialog.StatusText() != "dot 4"; waited += 100) QTest::qWait(100);
            EXPECT_EQ(dialog.StatusText().toStdString(), "dot 4");
        }
    }
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

// The About box: the picture, the text and its one button; Escape closes it
// (an extra OK button came with the system's message box).
TEST(EditorDialog, TheAboutBoxHasItsOneButtonAndEscapeClosesIt) {
    int buttons = -1;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) return;
        buttons = static_cast<int>(box->findChildren<QPushButton*>().size());
        QTest::keyClick(box, Qt::Key_Escape);
        closed = true;
    });
    ShowAboutBox(nullptr, "About", nullptr, "Visit Tarnwick's website...");
    EXPECT_TRUE(closed);
    EXPECT_EQ(buttons, 1);
}

TEST(EditorDialog, ModesColoursAndFloatImages) {
    PlanetSettings settings = Defaults();
    // Colours are stored with 16 bits a channel and the picker works with 8. It is offered the
    // high bytes, 0x12AB as 0x12, and its answer returns as the high byte with a zero below, 0xA0
    // as 0xA000.
    settings.LandColour = Rgb16{0x12AB, 0x3400, 0x56FF};
    Counts counts;
    EditorHost host = CountingHost();
    std::uint8_t offered[3] = {};
    host.hostColourPicker = [&offered](const char* prompt, std::uint8_t rgb[3]) {
        EXPECT_STREQ(prompt, "Choose the land color.");
        std::copy(rgb, rgb + 3, offered);
        rgb[0] = 0xA0, rgb[1] = 0xB0, rgb[2] = 0xC0;
        return true;
    };
    EditorDialog dialog(settings, host);
    Watch(dialog, counts);
    dialog.Button(ControlFor("land red"))->click();
    EXPECT_EQ(offered[0], 0x12);
    EXPECT_EQ(offered[1], 0x34);
    EXPECT_EQ(offered[2], 0x56);
    EXPECT_EQ(settings.LandColour.red, 0xA000);
    EXPECT_EQ(settings.LandColour.blue, 0xC000);
    EXPECT_EQ(counts.previews, 1);

    dialog.ModeList()->setCurrentIndex(2);
    // setCurrentIndex from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it. Index 2 is stored as output mode 3.
    emit dialog.ModeList()->activated(2);
    EXPECT_EQ(settings.OutputMode, 3);
    EXPECT_EQ(counts.previews, 2);
    EXPECT_TRUE(dialog.ModeList()->isEnabled());

    EditorHost floatHost;
    // A float image locks the mode list, but the mode already stored stays at 3.
    floatHost.floatImage = true;
    EditorDialog floating(settings, floatHost);
    EXPECT_FALSE(floating.ModeList()->isEnabled());
    EXPECT_EQ(settings.OutputMode, 3);
}

TEST(EditorDialog, DiceEcceAndResetAreOneUndoStepEach) {
    PlanetSettings settings = Defaults();
    Counts counts;
    EditorDialog dialog(settings, CountingHost());
    Watch(dialog, counts);
    const PlanetSettings opened = settings;
    dialog.Command(kUndoButton);  // Undo with one recorded state does nothing
    EXPECT_EQ(std::memcmp(&settings, &opened, sizeof settings), 0);

    struct Row {
        int id;
        const char* name;
    } rows[] = {{72, "random settings"}, {75, "random settings"}, {27, "plain settings"}};
    for (const Row& r : rows) {
        // Starts zeroed, so a field that CopySettings passes over with false is 0 in all the
        // copies and cannot upset the memcmp.
        PlanetSettings before{};
        CopySettings(settings, before, false);
        const std::size_t pushes = counts.undo.size();
        const int previews = counts.previews;
        dialog.Command(r.id);
        EXPECT_EQ(counts.undo.size(), pushes + 1) << r.id;
        EXPECT_EQ(counts.previews, previews + 1) << r.id;
        EXPECT_STREQ(settings.SettingsName, r.name);
        PlanetSettings after{};
        CopySettings(settings, after, false);
        if (r.id != 27) {
            EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0) << r.id;
        }
        if (r.id == 75) {
            EXPECT_EQ(settings.SeaLevel, before.SeaLevel) << "Ecce keeps all but the seed";
        }

        // Another editor window writes the shared undo slots meanwhile. The undo still gives this window's own state,
        // the values the in-memory snapshot does not hold included.
        const std::int32_t clouds = settings.DownloadedClouds;
        PlanetSettings foreign = Defaults();
        // Takes a value that differs from this window's, so an undo that read the other window's
        // files would show in DownloadedClouds.
        foreign.DownloadedClouds = clouds == 5 ? 6 : 5;
        for (int slot : {0, 1}) ASSERT_EQ(WriteSettingsFile(UndoFilePath(slot), foreign), 0);
        dialog.Command(kUndoButton);  // undo: exactly the state before
        PlanetSettings undone{};
        CopySettings(settings, undone, false);
        EXPECT_EQ(std::memcmp(&undone, &before, sizeof before), 0) << r.id;
        EXPECT_EQ(settings.DownloadedClouds, clouds) << r.id;
        EXPECT_EQ(dialog.Value(ControlFor("sea level")), before.SeaLevel);
        // A second Undo reverses the first and thus works as redo. It also brings back the state
        // after the command, from which the next row starts.
        dialog.Command(kUndoButton);  // and undo again returns
        PlanetSettings redone{};
        CopySettings(settings, redone, false);
        EXPECT_EQ(std::memcmp(&redone, &after, sizeof after), 0) << r.id;
    }
}

// The preview area is 496 by 382 pixels with its left edge at 452. At its fit zoom of 4 a 2000 by
// 1000 image is 500 by 250, so its width is cut to 496; 1000 by 772 at 2 is 500 by 386 and loses 4
// pixels both ways. Smaller images keep their size and are centred, down to a single pixel.
TEST(PreviewGeometry, FitZoomViewsAndPanLimits) {
    struct Row {
        int w, h, fit, viewW, viewH;
    } rows[] = {{400, 300, 1, 400, 300},   {2000, 1000, 4, 496, 250}, {1000, 772, 2, 496, 382},
                {4000, 3000, 8, 496, 375}, {500, 386, 1, 496, 382},   {1, 1, 1, 1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(FitZoom(r.w, r.h), r.fit) << r.w << "x" << r.h;
        const PreviewView v = ViewFor(r.w, r.h, r.fit);
        EXPECT_EQ(v.width, r.viewW) << r.w << "x" << r.h;
        EXPECT_EQ(v.height, r.viewH) << r.w << "x" << r.h;
        EXPECT_EQ(v.left - 452, (496 - v.width) / 2) << "centred";
    }
    // At zoom 1 the image is 1000 high and the view 382, so the vertical pan ends at 618; a
    // negative pan becomes 0.
    std::int32_t pan[2] = {-50, 99999};
    ClampPan(2000, 1000, 1, pan);
    EXPECT_EQ(pan[0], 0);
    EXPECT_EQ(pan[1], 1000 - 382);
    EXPECT_EQ(ZoomCaption(3), "33%");
}

TEST(Preview, ZoomButtonsCaptionAndPan) {
    {
        // 400 by 300 fits unscaled, so there is nothing to zoom and the three buttons are off.
        PlanetSettings settings = Defaults();
        PreviewCounts counts;
        EditorDialog dialog(settings, PreviewHost(counts, 400, 300));
        EXPECT_EQ(dialog.FitZoomFactor(), 1);
        EXPECT_EQ(counts.withPlanet, 1) << "rendered once as the dialog opens";
        for (int id : {kZoomInButton, kZoomOutButton, kActualPixelsButton})
            EXPECT_FALSE(dialog.Button(id)->isEnabled()) << id;
        EXPECT_EQ(dialog.Button(kActualPixelsButton)->text(), "100%");
    }
    PlanetSettings settings = Defaults();
    PreviewCounts counts;
    EditorDialog dialog(settings, PreviewHost(counts, 2000, 1000));
    dialog.show();
    EXPECT_EQ(settings.PreviewZoom, 4);
    EXPECT_EQ(dialog.Button(kActualPixelsButton)->text(), "25%");
    EXPECT_FALSE(dialog.Button(kZoomOutButton)->isEnabled());
    // Each click lowers the factor by one: 4, 3, 2, 1. At 1 an image pixel is a screen pixel and
    // zooming in ends.
    for (int step = 0; step < 3; ++step) dialog.Button(kZoomInButton)->click();
    EXPECT_EQ(settings.PreviewZoom, 1);
    EXPECT_EQ(dialog.Button(kActualPixelsButton)->text(), "100%");
    EXPECT_FALSE(dialog.Button(kZoomInButton)->isEnabled());
    const int renders = counts.withPlanet;
    dialog.Command(kZoomInButton);  // a fourth zoom-in does nothing
    EXPECT_EQ(settings.PreviewZoom, 1);
    EXPECT_EQ(counts.withPlanet, renders);
    // At zoom 4 the middle of the 496-pixel view lies at 248 * 4 = 992 image pixels. At zoom 1
    // half the view is 248, so the pan has to be 992 - 248 = 744.
    EXPECT_EQ(settings.PanOffset[0], 496 * 4 / 2 - 496 / 2) << "zooming in kept the middle of the view in the middle";

    // A drag past the image's edges stops at the edges, showing the host's
    // pixels alone when renders with the planet are slow.
    counts.planetMilliseconds = 60;
    // Forces renders that take 60 ms, so that the drag below follows a slow one and not the quick
    // ones before it.
    dialog.Command(kZoomOutButton), dialog.Command(kZoomInButton);  // a slow render, back at 100%
    const int slowRenders = counts.withPlanet;
    const QPoint from(600, 200);
    PanelMouse mouse(dialog);
    mouse.Press(from);
    // The mouse goes 2300 right and 700 down, which would pull the image's left and top edges into
    // the view; both pans stop at 0.
    mouse.Move(QPoint(2900, 900));
    EXPECT_EQ(settings.PanOffset[0], 0);
    EXPECT_EQ(settings.PanOffset[1], 0);
    EXPECT_GE(counts.withoutPlanet, 1);
    mouse.Release(QPoint(2900, 900));
    EXPECT_EQ(counts.withPlanet, slowRenders + 1) << "re-rendered with the planet after the drag";
    counts.planetMilliseconds = 0;

    // Zoomed in, a click without a drag moves the centre on release.
    const PreviewView v = ViewFor(2000, 1000, 1);
    mouse.Click(QPoint(v.left + 100, v.top + 50));
    // The drag left the pan at 0 and the zoom is 1, so a click 100 in and 50 down is image pixel
    // (100, 50).
    EXPECT_FLOAT_EQ(settings.CentreX, 100.0f / 2000);
    EXPECT_FLOAT_EQ(settings.CentreY, 50.0f / 1000);

    // Zooming out to fit resets the pan; at fit a press moves the centre at once.
    dialog.Command(kZoomOutButton), dialog.Command(kZoomOutButton), dialog.Command(kZoomOutButton);
    EXPECT_EQ(settings.PreviewZoom, 4);
    EXPECT_EQ(settings.PanOffset[0], 0);
    const PreviewView fit = ViewFor(2000, 1000, 4);
    mouse.Press(QPoint(fit.left + 250, fit.top + 125));
    // At zoom 4 the point (250, 125) in the view is image pixel (1000, 500), the centre. It is
    // checked before the release, since here the press alone sets it.
    EXPECT_FLOAT_EQ(settings.CentreX, 1000.0f / 2000);
    EXPECT_FLOAT_EQ(settings.CentreY, 500.0f / 1000);
    mouse.Release(QPoint(fit.left + 250, fit.top + 125));

    // A host without the display service: no preview, zoom disabled, zoom 1.
    EditorHost none;
    // It opens on settings that hold zoom 4, so the 1 read afterwards shows that the stored zoom
    // was reset.
    EditorDialog blank(settings, none);
    EXPECT_FALSE(blank.PreviewOn());
    EXPECT_EQ(settings.PreviewZoom, 1);
    for (int id : {kZoomInButton, kZoomOutButton, kActualPixelsButton})
        EXPECT_FALSE(blank.Button(id)->isEnabled()) << id;
}

TEST(SettingsFiles, SaveAppendsTheExtensionAndOpenRoundTrips) {
    const std::string folder = ::testing::TempDir() + "orbivane_files_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    PlanetSettings settings = Defaults();
    PreviewCounts counts;
    EditorDialog dialog(settings, PreviewHost(counts, 640, 480));
    dialog.Command(kDiceButton);  // something other than the defaults
    PlanetSettings saved{};
    CopySettings(settings, saved, false);
    QString problem;
    ASSERT_TRUE(dialog.SaveSettingsTo(QString::fromStdString(folder + "/My planet"), problem)) << problem.toStdString();
    const std::string path = folder + "/My planet.q1q";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the extension is appended";
    EXPECT_STREQ(settings.SettingsName, "My planet.q1q");
    PlanetSettings ignored{};
    SettingsThumbnail thumbnail;
    ReadSettingsFile(path, ignored, true, true, &thumbnail);
    EXPECT_TRUE(thumbnail.present) << "the preview's thumbnail rides along";
    EXPECT_EQ(thumbnail.width, 128);

    // Moves the settings away from the saved ones, so the values found after opening have to come
    // from the file.
    dialog.Command(kResetButton);  // plain settings
    ASSERT_TRUE(dialog.OpenSettingsFrom(QString::fromStdString(path), problem));
    PlanetSettings opened{};
    CopySettings(settings, opened, false);
    EXPECT_EQ(opened.SeaLevel, saved.SeaLevel);
    EXPECT_EQ(opened.RandomSeed, saved.RandomSeed);
    EXPECT_EQ(opened.LandColour.red, saved.LandColour.red);
    EXPECT_EQ(dialog.Value(ControlFor("sea level")), saved.SeaLevel);

    // An older file (version 14 has no desert, ice or city colour) opens over
    // the defaults, not over what was on screen: as the command line reads it.
    const testing::Words old = testing::Version14();
    std::ofstream(folder + "/old.q1q", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.bytes.data()), static_cast<std::streamsize>(old.bytes.size()));
    // Marks the three colours the old file lacks. Were it read over the current settings, these
    // values would remain.
    settings.DesertColour = settings.IceColour = settings.CityColour = Rgb16{1, 2, 3};
    ASSERT_TRUE(dialog.OpenSettingsFrom(QString::fromStdString(folder + "/old.q1q"), problem)) << problem.toStdString();
    PlanetSettings fromCommandLine = Defaults();
    ASSERT_EQ(ReadSettingsFile(folder + "/old.q1q", fromCommandLine, false).status, kFileOk);
    for (const auto& [what, field] :
         {std::pair{"desert", &PlanetSettings::DesertColour}, std::pair{"ice", &PlanetSettings::IceColour},
          std::pair{"city", &PlanetSettings::CityColour}}) {
        EXPECT_EQ((settings.*field).red, (fromCommandLine.*field).red) << what;
        EXPECT_EQ((settings.*field).blue, (fromCommandLine.*field).blue) << what;
    }
    EXPECT_EQ(settings.RandomSeed, 1234);

    // A file that is not a settings file changes nothing and says so.
    std::ofstream(folder + "/junk.q1q") << "not settings";
    const PlanetSettings before = settings;
    EXPECT_FALSE(dialog.OpenSettingsFrom(QString::fromStdString(folder + "/junk.q1q"), problem));
    EXPECT_TRUE(problem.contains("junk.q1q: not a settings file"));
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
    std::filesystem::remove_all(folder);
}

// DotState gives 0 for an empty dot, 1 for a filled one and 2 for the current one. Kept is a
// separate flag, which passes from one dialog to the next through the host's dot words; two
// dialogs are opened in turn on the same words to show this.
TEST(MemoryDots, StoreRecallKeepAcrossOpeningsAndIgnoreBrokenFiles) {
    const std::string folder = ::testing::TempDir() + "orbivane_dots_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    std::int32_t words[kMemoryDots] = {};
    PlanetSettings settings = Defaults();
    PreviewCounts counts;
    EditorHost host = PreviewHost(counts, 640, 480);
    host.dotWords = words;
    PlanetSettings diced{};
    {
        EditorDialog dialog(settings, host);
        dialog.show();
        EXPECT_EQ(dialog.DotState(0), 2) << "the incoming settings go into the first free dot";
        EXPECT_FALSE(dialog.DotKept(0));
        EXPECT_EQ(dialog.ShownDot(), 0);
        dialog.Command(kDiceButton);
        CopySettings(settings, diced, false);
        EXPECT_EQ(dialog.DotState(0), 1) << "a change turns the current dot back to filled";
        ClickDot(dialog, 3);  // an empty dot stores, and keeps
        EXPECT_EQ(dialog.DotState(3), 2);
        EXPECT_TRUE(dialog.DotKept(3));
        dialog.Command(kResetButton);
        ClickDot(dialog, 3);  // a filled dot loads
        PlanetSettings recalled{};
        CopySettings(settings, recalled, false);
        EXPECT_EQ(std::memcmp(&recalled.LandColour, &diced.LandColour, sizeof diced.LandColour), 0);
        EXPECT_EQ(recalled.SeaLevel, diced.SeaLevel);
        EXPECT_EQ(recalled.RandomSeed, diced.RandomSeed);
        // Dots count from 0 in code and from 1 in the name shown.
        EXPECT_STREQ(settings.SettingsName, "dot 4");
        ClickDot(dialog, 5, Qt::LeftButton, Qt::ControlModifier);  // Ctrl: stored, not kept
        EXPECT_EQ(dialog.DotState(5), 2);
        EXPECT_FALSE(dialog.DotKept(5));
        ClickDot(dialog, 0, Qt::RightButton);  // right on a filled dot empties it
        EXPECT_EQ(dialog.DotState(0), 0);
        dialog.Command(kOkButton);
    }
    EXPECT_NE(words[3] & 0x10000, 0) << "the kept flag goes to the dot map";
    EXPECT_EQ(words[5] & 0x10000, 0);

    // Reopened: dot 3 is filled and kept; a broken file in a kept dot loads nothing.
    std::ofstream(DotFilePath(7)) << "broken";
    // Sets the kept bit by hand, as if an earlier session had stored dot 7. The click then finds a
    // file it cannot read and must leave the settings as they were.
    words[7] = 0x10000;
    {
        EditorDialog dialog(settings, host);
        dialog.show();
        EXPECT_EQ(dialog.DotState(3), 1);
        EXPECT_TRUE(dialog.DotKept(3));
        EXPECT_EQ(dialog.DotState(0), 2) << "the same first free dot receives the incoming settings";
        const PlanetSettings before = settings;
        ClickDot(dialog, 7);
        EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
        dialog.Command(kCancelButton);
    }
    // All kept: nothing is stored and no dot is current.
    for (std::int32_t& w : words) w = 0x10000 | 1;
    // With no free dot the incoming settings have nowhere to go. They must not replace a kept dot,
    // so none is in state 2.
    EditorDialog full(settings, host);
    for (int i = 0; i < kMemoryDots; ++i) EXPECT_NE(full.DotState(i), 2) << i;
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

TEST(CloudChooser, TryCacheFirstCancelAndTheCloudsButton) {
    const std::string folder = ::testing::TempDir() + "orbivane_chooser_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    // A picture for source 3 in the cache.
    gdImagePtr im = gdImageCreate(40, 30);
    gdImageColorAllocate(im, 0, 0, 0);
    int size = 0;
    void* gif = gdImageGifPtr(im, &size);
    gdImageDestroy(im);
    const std::string picture = folder + "/sat.gif";
    std::ofstream(picture, std::ios::binary).write(static_cast<const char*>(gif), size);
    gdFree(gif);
    CloudSources sources;
    CloudImage clouds;
    std::string error;
    ASSERT_EQ(ImportClouds(picture, sources, 3, clouds, error), kDownloadOk) << error;

    PlanetSettings settings = Defaults();
    settings.DownloadedClouds = 3;
    settings.LoadedCloudIndex = 5;
    // The module's services, through the record the editor gets.
    OrbivaneEditorHost record{};
    record.size = sizeof record;
    FillCloudServices(record);
    const CloudServices module = CloudServicesOf(record);
    // The chooser shows the module's list: a radio button per source with its
    // name, the absent ones disabled, and the list's version.
    QStringList shown;
    QTimer::singleShot(50, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != "Choose clouds") continue;
            for (QRadioButton* r : w->findChildren<QRadioButton*>())
                shown << QString("%1%2%3").arg(r->text(), r->isEnabled() ? "" : " (disabled)",
                                               r->isChecked() ? " (checked)" : "");
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->text().startsWith("v. ")) shown << l->text();
        }
    });
    PressWhenShown("Choose clouds", "Cancel");
    EXPECT_FALSE(RunCloudChooser(nullptr, settings, module.fetch, module.import, module.sources, module.updateList));
    EXPECT_EQ(settings.LoadedCloudIndex, 5) << "Cancel changes nothing";
    QStringList expected;
    CloudSources list;
    for (int i = 0; i < kCloudSourceCount; ++i) {
        CloudSource source;
        const bool there = GetCloudSource(list, i, std::time(nullptr), source) == kCloudSourceOk;
        expected << QString::fromStdString(there ? source.Name : "(none)") + (there ? "" : " (disabled)") +
                        (i == 3 ? " (checked)" : "");
    }
    expected << QString::asprintf("v. %02d", list.version);
    EXPECT_EQ(shown.join("\n").toStdString(), expected.join("\n").toStdString());

    PressWhenShown("Choose clouds", "Try cache first");
    EXPECT_TRUE(RunCloudChooser(nullptr, settings, module.fetch, module.import, module.sources, module.updateList));
    EXPECT_EQ(settings.DownloadedClouds, 3);
    EXPECT_EQ(settings.LoadedCloudIndex, -1) << "the module reloads from the cache";

    // "Import picture...": a picture on disk becomes the checked source's, with no download.
    settings.DownloadedClouds = 4;
    PressWhenShown("Choose clouds", "Import picture...");
    ChooseFileWhenShown(QString::fromStdString(picture));
    EXPECT_TRUE(RunCloudChooser(nullptr, settings, CloudFetch{}, module.import, module.sources))
        << "no download is asked for";
    EXPECT_EQ(settings.DownloadedClouds, 4);
    CloudImage imported;
    EXPECT_TRUE(LoadCachedClouds(4, imported));

    // The Clouds button: a picture that came ticks "Real clouds".
    Counts counts;
    EditorHost host = CountingHost(true);
    host.chooseClouds = [] { return true; };
    EditorDialog dialog(settings, host);
    Watch(dialog, counts);
    dialog.Command(kCloudsButton);
    EXPECT_TRUE(dialog.CheckBox(kRealCloudsCheck)->isChecked());
    EXPECT_EQ(settings.RealClouds, 1);
    EXPECT_EQ(counts.previews, 1);
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

// Names are stored as UTF-8 and shown as such ("Planète" once showed as
// "PlanÃ¨te"); a Latin-1 name of an older version still reads.
// One download at a time: its status window is modal, the Clouds button
// meanwhile brings it to the front instead of a second download, and Cancel
// wins over a download that ends well anyway.
TEST(CloudChooser, OneDownloadAtATimeAndCancelWins) {
    PlanetSettings settings = Defaults();
    std::atomic<int> fetches{0};
    const CloudFetch slow = [&fetches](int, bool, const CloudFetchOptions& options, std::string&) {
        ++fetches;
        for (int i = 0; i < 300; ++i) {
            if (options.progress) options.progress(static_cast<std::uint64_t>(i), 300);  // cancel is ignored
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (i == 60) break;
        }
        return kCloudsOk;
    };
    PressWhenShown("Choose clouds", "OK");
    bool modal = false, secondRefused = false;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Download Status")
                modal = w->windowModality() == Qt::ApplicationModal;
        secondRefused = !RunCloudChooser(nullptr, settings, slow, {}, TwoSources);  // the Clouds button again
        PressWhenShown("Download Status", "Cancel");
    });
    EXPECT_FALSE(RunCloudChooser(nullptr, settings, slow, {}, TwoSources)) << "Cancel wins";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(secondRefused);
    EXPECT_EQ(fetches.load(), 1);
}

// The server asks for a login halfway: the status window shows the progress
// so far, the login window's user and password (hidden as typed) reach the
// download, which then ends well.
TEST(CloudChooser, TheLoginTheServerAsksFor) {
    PlanetSettings settings = Defaults();
    settings.DownloadedClouds = 1;
    std::string heard;
    const CloudFetch fetch = [&heard](int index, bool tryCache, const CloudFetchOptions& options, std::string& why) {
        options.progress(200 * 1024, 512 * 1024);
        std::string user, password;
        if (!options.credentials(user, password)) return why = "no login", 99;
        heard = std::to_string(index) + (tryCache ? " cache " : " ") + user + ":" + password;
        options.progress(512 * 1024, 512 * 1024);
        return kCloudsOk;
    };
    QString status;
    bool hidden = false;
    std::function<void()> login = [&] {
        QWidget* ask = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Login")
                ask = w;
            else if (w->isVisible() && w->windowTitle() == "Download Status")
                for (QLabel* l : w->findChildren<QLabel*>()) status = l->text();
        if (ask == nullptr) return QTimer::singleShot(50, login);
        const QList<QLineEdit*> fields = ask->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 2);
        fields[0]->setText("ada");
        fields[1]->setText("s3cret");
        hidden = fields[1]->echoMode() == QLineEdit::Password;
        for (QPushButton* b : ask->findChildren<QPushButton*>())
            if (b->text() == "OK" || b->text() == "&OK") return b->click();
    };
    QTimer::singleShot(50, login);
    PressWhenShown("Choose clouds", "OK");
    EXPECT_TRUE(RunCloudChooser(nullptr, settings, fetch, {}, TwoSources));
    EXPECT_EQ(heard, "1 ada:s3cret");
    EXPECT_EQ(status.toStdString(), "39% of 512K");
    EXPECT_TRUE(hidden);
    EXPECT_EQ(settings.DownloadedClouds, 1);
}

// C3 A8 is the UTF-8 form of è. A lone E8 followed by t is not valid UTF-8, so that name is read
// as Latin-1, where E8 is the same letter; both rows show the same text.
TEST(SettingsFiles, NamesReadAsUtf8ElseLatin1) {
    const struct Row {
        const char* bytes;
        QString shown;
    } rows[] = {{"Plan\xc3\xa8te", QString::fromUtf8("Plan\xc3\xa8te")},
                {"Plan\xe8te", QString::fromUtf8("Plan\xc3\xa8te")},
                {"plain", QString("plain")},
                {"", QString()}};
    for (const Row& row : rows) {
        char name[kTextFieldSize] = {};
        // Copies at most size - 1 bytes into a zeroed array, so the name always ends with a zero.
        std::strncpy(name, row.bytes, sizeof name - 1);
        EXPECT_EQ(SettingsNameText(name), row.shown) << row.bytes;
    }
}

// Undo leaves no dot current: the settings it brings back are not that dot's.
// As the dialog's rules say: emptying a dot with a right click records an
// undo step (with its file), Ctrl on a filled dot records none; a dot looks
// pressed only while the mouse is held inside it.
TEST(MemoryDots, ARightClickRecordsAStepAndThePressedLookFollowsTheMouse) {
    const std::string folder = ::testing::TempDir() + "orbivane_dots_undo_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    std::int32_t words[kMemoryDots] = {};
    PlanetSettings settings = Defaults();
    EditorHost host = CountingHost();
    host.dotWords = words;
    EditorDialog dialog(settings, host);
    dialog.show();
    Counts counts;
    Watch(dialog, counts);
    ClickDot(dialog, 4);  // empty: stores
    counts.undo.clear();
    ClickDot(dialog, 4, Qt::LeftButton, Qt::ControlModifier);  // filled, with Ctrl: no step
    EXPECT_TRUE(counts.undo.empty());
    ClickDot(dialog, 4, Qt::RightButton);  // filled, right: emptied, one step with its file
    EXPECT_EQ(dialog.DotState(4), 0);
    ASSERT_EQ(counts.undo.size(), 1u);
    EXPECT_EQ(counts.undo[0], std::make_pair(kFirstMemoryDot + 4, UndoPush::WithFile));

    QWidget* dot = dialog.ControlWidget(kFirstMemoryDot + 9);
    const QImage plain = dot->grab().toImage();
    QTest::mousePress(dot, Qt::LeftButton, {}, dot->rect().center());
    const QImage held = dot->grab().toImage();
    QMouseEvent away(QEvent::MouseMove, QPointF(dot->width() + 30, dot->height() + 30), dot->mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dot, &away);
    const QImage outside = dot->grab().toImage();
    EXPECT_NE(held, plain);
    EXPECT_EQ(outside, plain) << "the dot kept its pressed look with the mouse outside it";
    QTest::mouseRelease(dot, Qt::LeftButton, {}, QPoint(dot->width() + 30, dot->height() + 30));
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

// Undo leaves no dot current: the settings it brings back are not that dot's.
TEST(MemoryDots, UndoTurnsTheCurrentDotBackToFilled) {
    const std::string folder = ::testing::TempDir() + "orbivane_dot_undo_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    orbivane::testing::UseWorkingFolders(folder);
    std::int32_t words[kMemoryDots] = {};
    PlanetSettings settings = Defaults();
    Counts counts;
    EditorHost host = CountingHost();
    host.dotWords = words;
    EditorDialog dialog(settings, host);
    Watch(dialog, counts);
    ClickDot(dialog, 1);  // stores into dot 1, which becomes current
    ClickDot(dialog, 0);  // recalls dot 0 (the opening settings): current, and an undo step
    ASSERT_EQ(dialog.DotState(0), 2);
    dialog.Command(kUndoButton);  // Undo
    EXPECT_EQ(dialog.DotState(0), 1);
    // Dot 1 was current before dot 0 and must not become current again through the undo.
    for (int i = 0; i < kMemoryDots; ++i) EXPECT_NE(dialog.DotState(i), 2) << i;
    orbivane::testing::ForgetWorkingFolders();
    std::filesystem::remove_all(folder);
}

// A drag shows the planet as it goes when renders are quick (several renders
// during a slow drag, and one undo step); when they are slow, only its release does.
TEST(Preview, DragsAreFollowedWhenRendersAreQuick) {
    for (const int milliseconds : {0, 60}) {
        SCOPED_TRACE(milliseconds);
        PlanetSettings settings = Defaults();
        PreviewCounts counts;
        counts.planetMilliseconds = milliseconds;
        EditorDialog dialog(settings, PreviewHost(counts, 800, 600));
        Counts steps;
        Watch(dialog, steps);
        dialog.show();
        const int opened = counts.withPlanet;
        const ControlRect slider = PlacedRect(ControlFor("sea level"));
        PanelMouse mouse(dialog);
        mouse.Press(QPoint(slider.left + 10, slider.top + 5));
        QTest::qWait(10);
        for (int x = slider.left + 20; x < slider.right; x += 20) {
            mouse.Move(QPoint(x, slider.top + 5));
            // Gives the event loop time to deliver what the move set off; without it the renders
            // during the drag might not happen.
            QTest::qWait(10);
        }
        const int during = counts.withPlanet - opened;
        mouse.Release(QPoint(slider.right - 5, slider.top + 5));
        if (milliseconds == 0)
            EXPECT_GE(during, 2);
        else
            EXPECT_EQ(during, 0);
        // However many renders the drag caused, it counts as one change: one undo step and one
        // previewRefreshed.
        EXPECT_EQ(steps.undo.size(), 1u);
        EXPECT_EQ(steps.previews, 1);
        EXPECT_GT(settings.SeaLevel, 90);
    }
}

// A host error while drawing the preview turns the preview off, with a word
// on the status line, and the host is not asked again.
TEST(EditorDialog, AHostPreviewErrorTurnsThePreviewOff) {
    PreviewCounts counts;
    EditorHost host = PreviewHost(counts, 4000, 3000);
    int calls = 0;
    // A copy of the original, taken before the member is replaced; otherwise the lambda would call
    // itself.
    const auto draw = host.showPreview;
    host.showPreview = [&](hostapi::DisplaySurface* surface, int width, int height, bool planet) {
        // && skips draw from the second call on, so calls counts the requests while only the first
        // is drawn.
        return ++calls == 1 && draw(surface, width, height, planet);  // the first view, then failures
    };
    PlanetSettings settings = Defaults();
    EditorDialog dialog(settings, host);
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(dialog.StatusText().contains("preview is off"));
    EXPECT_TRUE(dialog.Button(kZoomInButton)->isEnabled()) << "a large selection opens zoomed out";
    dialog.Button(kDiceButton)->click();  // Dice: a new view is asked for, and fails
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(dialog.StatusText().contains("The preview is off")) << dialog.StatusText().toStdString();
    EXPECT_FALSE(dialog.Button(kZoomInButton)->isEnabled()) << "no zoom without a preview";
    dialog.Button(kDiceButton)->click();
    EXPECT_EQ(calls, 2) << "the host is not asked again";
}

// The direction balls' read-outs, which the editor computes from the settings.
TEST(DirectionDisplays, CompassAngles) {
    // h grows to the right and v downwards. The angle starts at the top and runs clockwise: (0,
    // -33) is 0, (33, 0) is 90, (-10, -10) is 315. The centre, which has no direction, gives 0.
    struct Row {
        int h, v, angle;
    } rows[] = {{0, -33, 0}, {33, 0, 90},   {0, 33, 180},    {-33, 0, 270},
                {0, 0, 0},   {10, -10, 45}, {-10, -10, 315}, {10, 10, 135}};
    for (const Row& row : rows) EXPECT_EQ(CompassAngle(row.h, row.v), row.angle) << row.h << "," << row.v;
    PlanetSettings s{};
    ResetSettings(s);
    UpdateDirectionDisplays(s);
    // The read-out is turned by 270: the default axis gives (0 + 270) % 360 = 270, and the light
    // below (315 + 270) % 360 = 225.
    EXPECT_EQ(s.axisDisplayAngle, (CompassAngle(0, -33) + 270) % 360);
    EXPECT_FLOAT_EQ(s.axisDisplayTilt, 1.0f);
    EXPECT_EQ(s.lightDisplayAngle, (CompassAngle(-22, -22) + 270) % 360);
}

// An enlarged window gives its growth to the preview: the view is drawn
// larger (at a finer fit zoom), the controls below the preview move with its
// corner, the rest stay; back at the normal size every place is the layout's.
TEST(EditorDialog, AnEnlargedWindowGrowsThePreview) {
    PlanetSettings settings = Defaults();
    PreviewCounts counts;
    EditorDialog dialog(settings, PreviewHost(counts, 4000, 3000));
    dialog.show();
    const int normalFit = dialog.FitZoomFactor();
    const QRect ok = dialog.Button(kOkButton)->geometry();
    const QRect sea = dialog.NumberBox(BoxFor("sea level"))->geometry();
    const QRect dot = dialog.ControlWidget(kFirstMemoryDot)->geometry();
    EXPECT_EQ(normalFit, 8);
    EXPECT_EQ(counts.width, kViewMaxWidth);  // 4000 / 8 is wider than the preview

    dialog.resize(1600, 1000);
    QApplication::processEvents();
    const int across = 1600 - kClientWidth, down = 1000 - kClientHeight;
    EXPECT_EQ(dialog.ControlWidget(kPreviewPane)->geometry(), QRect(450, 2, 500 + across, 386 + down));
    EXPECT_EQ(dialog.FitZoomFactor(), FitZoom(4000, 3000, PreviewArea{500 + across, 386 + down}));
    EXPECT_LT(dialog.FitZoomFactor(), normalFit);
    EXPECT_EQ(counts.width, 4000 / dialog.FitZoomFactor()) << "the preview was drawn again, larger";
    EXPECT_EQ(dialog.Button(kOkButton)->geometry(), ok.translated(across, down));
    EXPECT_EQ(dialog.ControlWidget(kFirstMemoryDot)->geometry(), dot.translated(across, down));
    EXPECT_EQ(dialog.NumberBox(BoxFor("sea level"))->geometry(), sea) << "the left column stays";

    dialog.resize(kClientWidth, kClientHeight);
    QApplication::processEvents();
    EXPECT_EQ(dialog.FitZoomFactor(), normalFit);
    EXPECT_EQ(dialog.Button(kOkButton)->geometry(), ok);
    EXPECT_EQ(dialog.ControlWidget(kPreviewPane)->geometry(), QRect(450, 2, 500, 386));
}

// The editor stays above the host's window: the host's native window becomes its transient parent.
TEST(EditorDialog, TheHostsWindowOwnsTheEditor) {
    QWidget hostWindow;
    hostWindow.resize(200, 100);
    hostWindow.show();
    PlanetSettings settings = Defaults();
    EditorDialog dialog(settings, CountingHost());
    const std::unique_ptr<QWindow> owner = AttachToOwner(dialog, static_cast<std::intptr_t>(hostWindow.winId()));
    if (owner == nullptr && QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "no foreign windows off screen (EditorOnX runs this on X)";
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), owner.get());
    EXPECT_EQ(owner->winId(), hostWindow.winId());
}

}  // namespace
}  // namespace orbivane::editor

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
