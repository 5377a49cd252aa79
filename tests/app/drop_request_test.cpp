#include "app/drop_request.h"

#include <gtest/gtest.h>

namespace morvi {
namespace {

std::vector<StyleListEntry> Styles() {
  return {StyleListEntry{"a.style", "/s/a.style", {}}, StyleListEntry{"b.style", "/s/b.style", {}}};
}

// morvi-cli compose leaves choices unset; they must come out as the window starts.
TEST(DropRequest, UnsetChoicesTakeWhatTheWindowStartsWith) {
  struct Case {
    std::int16_t rateHold, transparent;
    bool keepRatio;
    std::int16_t panel;
  } cases[] = {{1, 40, true, 60},
               {0, 0, false, 100},
               {2, 100, false, 0},
               {1, -5, true, 100},  // the scroll bar's nearer end
               {1, 130, true, 0}};
  for (const Case& c : cases) {
    AppState state;
    state.settings.RateHold = c.rateHold;
    state.settings.Transparent = c.transparent;
    state.settings.PictureType = 2;
    state.settings.Quality = 70;
    const DropRequest request = MakeDropRequest(DropChoices{}, state, Styles());
    EXPECT_EQ(request.keepRatio, c.keepRatio) << c.rateHold;
    EXPECT_EQ(request.keepRatio, StoredKeepRatio(state.settings));
    EXPECT_EQ(state.style.PanelPercent, c.panel) << c.transparent;
    EXPECT_EQ(state.style.PanelPercent, PanelPercentFor(StoredTransparency(state.settings)));
    EXPECT_EQ(request.styleFile, "/s/a.style");
    EXPECT_EQ(state.settings.PictureType, 2);
    EXPECT_EQ(state.settings.Quality, 70);
    EXPECT_EQ(state.settings.Transparent, c.transparent);  // kept, written back as it was
  }
}

TEST(DropRequest, GivenChoicesWin) {
  AppState state;
  DropChoices choices;
  choices.files = {"/p/x.jpg"};
  choices.widthText = "640";
  choices.heightText = "480";
  choices.keepRatio = false;
  choices.drawPoint = 3;
  choices.styleFile = "";  // the built-in style, not the first listed
  choices.wallpaper = true;
  choices.preview = true;
  choices.panelPercent = 25;
  choices.pictureType = 1;
  choices.quality = 90;
  const DropRequest request = MakeDropRequest(choices, state, Styles());
  EXPECT_EQ(request.files, choices.files);
  EXPECT_EQ(request.widthText, "640");
  EXPECT_EQ(request.heightText, "480");
  EXPECT_FALSE(request.keepRatio);
  EXPECT_EQ(request.drawPoint, 3);
  EXPECT_EQ(request.styleFile, "");
  EXPECT_TRUE(request.wallpaper);
  EXPECT_TRUE(request.preview);
  EXPECT_EQ(state.style.PanelPercent, 25);
  EXPECT_EQ(state.settings.PictureType, 1);
  EXPECT_EQ(state.settings.Quality, 90);
}

TEST(DropRequest, NoListedStyleDrawsTheBuiltInOne) {
  AppState state;
  EXPECT_EQ(MakeDropRequest(DropChoices{}, state, {}).styleFile, "");
}

}  // namespace
}  // namespace morvi
