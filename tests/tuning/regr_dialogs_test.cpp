/*
 * Exercises the parameter selection and the weights dialog of the regression through the real
 * widget layer, checking both what is visible and what reaches regression_setup. The parameter
 * dialogue stays open between calls: a test opens it, reads or sets toggles through the handles in
 * regr_params_form, and hands button codes to regr_params_act, which returns true when the
 * dialogue has ended. The weights dialog runs to its end inside one call, so its answers are
 * queued as a script first. The state under test lives in globals, which the fixture resets before
 * and after a test.
 */
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "project/project_sections.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "regression/regression_settings.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "tuning/regr_params_dialog.h"
#include "tuning/regr_weights_dialog.h"

namespace varnok {
namespace {

class RegrDialogs : public ::testing::Test {
 protected:
  // The record is cleared before the master window is created, because clearing it afterwards
  // would lose the new handle. The component count of 5 matches the dialogues most tests open, and
  // OK stores ticks only up to it.
  void SetUp() override {
    GMINITIALIZEMENU();
    main_widgets = main_widgets_record{};
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
    regression_setup = regression_setup_record{};
    app_settings.ncomp = 5;
    script_set({});
  }
  // Some tests end with the parameter dialogue still open, so it is closed here while its widgets
  // and the master window still exist. A box handle of 0 means the test has closed it already.
  void TearDown() override {
    if (regr_params_form.box != 0) close_regr_params_dialogue();
    script_clear();
    regression_setup = regression_setup_record{};
    main_widgets = main_widgets_record{};
    GMCLOSEMENU();
  }
  // Height in whole grid units. The integer division drops a partial unit, so 95 pixels at 20 per
  // unit count as 4 and a lower-bound check is never met by rounding up.
  static int units_high(int widget) {
    int uw = 0, uh = 0;
    GMENQGUIGRID(uw, uh);
    WidgetProp prop;
    GMENQWIDGETPROP(widget, prop);
    return prop.height / uh;
  }
  static bool shown(const std::string& line) {
    const std::vector<std::string> lines = transcript_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Runs the weights dialog against queued answers. An answer that does not fit fails the script,
  // and one left over means the dialog ended sooner than the test expects, so both are checked.
  static void weights_run(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    regr_weights_dialog();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
  }
};

// Whether a person can bring the widget into view: every parent up to its
// window shows it whole, or a scroll area reaches it.
bool reachable(int handle) {
  QWidget* w = gui::find(handle)->w.data();
  // A scroll area holds its content inside a viewport, so the area is the grandparent of the
  // content widget. Without one, the widget's geometry, which is in its parent's coordinates, must
  // lie inside the parent's own rectangle, and the climb goes on from there.
  for (; w && !w->isWindow(); w = w->parentWidget()) {
    QWidget* parent = w->parentWidget();
    if (auto* area = qobject_cast<QScrollArea*>(parent ? parent->parentWidget() : nullptr);
        area && area->viewport() == parent)
      return true;
    if (!parent || !parent->rect().contains(w->geometry())) return false;
  }
  return w != nullptr;
}

// The last component, the heaviest, and the strategy line are in the window
// for any component count: on the screen or by scrolling.
TEST_F(RegrDialogs, ParameterDialogueReachesItsLastComponent) {
  for (int nc : {5, 15, 40}) {
    SCOPED_TRACE(nc);
    open_regr_params_dialogue(nc);
    GMDRAWWINDOW(regr_params_form.box);
    // The tab box must grow with the component count: at least 10 units for 5 components and 45
    // for 40.
    EXPECT_GE(units_high(regr_params_form.tab_box), nc + 5);
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(reachable(regr_params_form.prop_toggles(nc, k))) << k;
    QWidget* page = gui::find(regr_params_form.page_props)->w.data();
    // The flag makes a missing strategy line fail; without it the loop would simply find nothing
    // to check.
    bool strategy_found = false;
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->text().startsWith("Parameters are adjusted")) {
        strategy_found = true;
        EXPECT_TRUE(page->rect().contains(l->geometry()));
      }
    EXPECT_TRUE(strategy_found);
    WidgetInfo pairs;
    pairs.on_view = 1;
    GMSETWIDGETINFO(regr_params_form.page_pairs, pairs);
    // The last row's last pair below the diagonal, (5,4) for five components, is the farthest
    // corner of the page. The page is brought to the front before it is measured.
    EXPECT_TRUE(reachable(regr_params_form.pair_toggles(nc, nc - 1)));
    close_regr_params_dialogue();
  }
}

// Lumped components carry long names: on both pages each name shows whole
// and ends before the check boxes and numbers of its row.
TEST_F(RegrDialogs, LumpedNamesShowWholeBesideTheirCheckBoxes) {
  const std::string names[] = {"Nitrogen\\Methane", "CO2", "Ethane\\Propane",
                               "i-Pentane\\n-Pentane\\C6", "C7+"};
  // The fixture does not reset this grid, so its texts are copied here and put back at the end of
  // the test.
  const GridTexts kept = *crit_grid_link;
  for (int i = 1; i <= 5; ++i) (*crit_grid_link)(i, 1) = names[i - 1];
  open_regr_params_dialogue(5);
  GMDRAWWINDOW(regr_params_form.box);
  for (const int page : {regr_params_form.page_props, regr_params_form.page_pairs}) {
    WidgetInfo info;
    info.on_view = 1;
    GMSETWIDGETINFO(page, info);
    QWidget* panel = gui::find(page)->w.data();
    for (int i = 1; i <= 5; ++i) {
      const QString name = QString::fromStdString(names[i - 1]);
      const QLabel* label = nullptr;
      for (const QLabel* l : panel->findChildren<QLabel*>())
        if (l->text() == name) label = l;
      ASSERT_NE(label, nullptr) << names[i - 1];
      EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(name))
          << names[i - 1] << " is cut";
      // Everything else in its row lies to the right of it.
      for (const QWidget* w : panel->findChildren<QWidget*>()) {
        // Positions compare only between widgets with the same parent, since geometry is relative
        // to it. Hidden widgets cover nothing and are skipped.
        if (w == label || w->parentWidget() != label->parentWidget() || !w->isVisible()) continue;
        const QRect g = w->geometry();
        // Keeps only widgets that overlap the label vertically. With a label at 50 to 69, one at
        // 30 to 49 is another row, while one at 45 to 64 is checked.
        if (g.bottom() < label->geometry().top() || g.top() > label->geometry().bottom()) continue;
        // Measured from the end of the text, not of the label: a name 80 pixels wide starting at
        // 10 needs its neighbours at 90 or beyond.
        EXPECT_GE(g.left(), label->geometry().left() + label->fontMetrics().horizontalAdvance(name))
            << names[i - 1] << " runs under a widget of its row";
      }
    }
    if (page == regr_params_form.page_props)
      EXPECT_TRUE(reachable(regr_params_form.prop_toggles(4, 6)));
    else
      EXPECT_TRUE(reachable(regr_params_form.pair_toggles(5, 4)));
  }
  close_regr_params_dialogue();
  *crit_grid_link = kept;
}

TEST_F(RegrDialogs, OnlyPairsBelowTheDiagonalCanBeTicked) {
  regression_setup.reg_kij_sel(4, 2) = 1;
  open_regr_params_dialogue(5);
  const regr_params_widgets& f = regr_params_form;
  int state = 0;
  for (int j = 1; j <= 5; ++j)
    for (int i = 1; i <= 5; ++i) {
      GMENQWIDGETSTATUS(f.pair_toggles(j, i), state);
      // Status 0 is a toggle that cannot be ticked, 1 one that is off and 2 one that is on. So
      // (2,4) and (3,3) give 0, (5,1) gives 1, and the preselected (4,2) gives 2.
      const int expected = j <= i ? 0 : (j == 4 && i == 2 ? 2 : 1);
      EXPECT_EQ(state, expected) << j << "," << i;
    }
}

TEST_F(RegrDialogs, OkStoresTheTicksOfTheComponentsShown) {
  // Component 35 lies beyond the five shown and has no toggle, so OK must leave its entry alone
  // rather than rewrite the whole table.
  regression_setup.reg_param_sel(35, kRegrTc) = 1;
  regression_setup.reg_param_sel(1, kRegrMw) = 1;
  open_regr_params_dialogue(5);
  GMSETTOGGLESWITCH(regr_params_form.prop_toggles(2, kRegrOmega), 1);
  GMSETTOGGLESWITCH(regr_params_form.pair_toggles(5, 1), 1);
  EXPECT_TRUE(regr_params_act(kRegrParamsOk));
  EXPECT_EQ(regr_params_form.box, 0);
  const regression_setup_record& s = regression_setup;
  EXPECT_EQ(s.reg_param_sel(2, kRegrOmega), 1);
  EXPECT_EQ(s.reg_param_sel(1, kRegrMw), 1);
  EXPECT_EQ(s.reg_param_sel(35, kRegrTc), 1) << "components above ncomp keep their selection";
  EXPECT_EQ(s.reg_kij_sel(5, 1), 1);
  EXPECT_EQ(s.reg_kij_sel(1, 5), 0);
}

// "Clear All" empties the page on show and is stored at once: Cancel, the
// window's close and OK all keep the clearing.
TEST_F(RegrDialogs, ClearAllEmptiesThePageOnShowAtOnce) {
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  regression_setup.reg_kij_sel(3, 1) = 1;
  open_regr_params_dialogue(5);
  EXPECT_FALSE(regr_params_act(kRegrParamsClearAll));
  // Preset to the opposite of the expected value, so the check passes only if the query really
  // writes 0.
  int on = 1;
  GMENQTOGGLESWITCH(regr_params_form.prop_toggles(1, kRegrTc), on);
  EXPECT_EQ(on, 0);
  EXPECT_TRUE(regr_params_act(-1));
  EXPECT_EQ(regression_setup.reg_param_sel(1, kRegrTc), 0) << "kept by Cancel";
  EXPECT_EQ(regression_setup.reg_kij_sel(3, 1), 1) << "the other page's selection stays";
  // The clearing has already been stored, so the tick is set again to give the next round
  // something to clear.
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  open_regr_params_dialogue(5);
  EXPECT_FALSE(regr_params_act(kRegrParamsClearAll));
  ScriptItem close;
  close.kind = ScriptItem::Kind::action;
  close.code = kRegrParamsClose;
  close.change.kind = WidgetChange::Kind::close_window;
  // The handle is read after the reopening, because the script has to close the dialogue now on
  // screen. GMACTION then delivers the close code to the handler.
  close.change.widget = regr_params_form.box;
  script_set({close});
  EXPECT_TRUE(regr_params_act(GMACTION()));
  EXPECT_EQ(regression_setup.reg_param_sel(1, kRegrTc), 0) << "kept by the window's close";
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  open_regr_params_dialogue(5);
  EXPECT_FALSE(regr_params_act(kRegrParamsClearAll));
  EXPECT_TRUE(regr_params_act(kRegrParamsOk));
  EXPECT_EQ(regression_setup.reg_param_sel(1, kRegrTc), 0) << "cleared by OK";
  EXPECT_EQ(regression_setup.reg_kij_sel(3, 1), 1) << "the other page's selection stays";

  // The opposite case: with the pairs page in front, Clear All must empty the pair (3,1), still
  // ticked from the start, and spare this tick on the page behind.
  regression_setup.reg_param_sel(2, kRegrPc) = 1;
  open_regr_params_dialogue(5);
  WidgetInfo front;
  front.on_view = 1;
  GMSETWIDGETINFO(regr_params_form.page_pairs, front);
  EXPECT_FALSE(regr_params_act(kRegrParamsClearAll));
  on = 1;
  GMENQTOGGLESWITCH(regr_params_form.pair_toggles(3, 1), on);
  EXPECT_EQ(on, 0);
  EXPECT_TRUE(regr_params_act(kRegrParamsOk));
  EXPECT_EQ(regression_setup.reg_kij_sel(3, 1), 0);
  EXPECT_EQ(regression_setup.reg_param_sel(2, kRegrPc), 1);
}

TEST_F(RegrDialogs, WeightsShowThreeDecimalsAndOkRoundsThem) {
  // The field shows 0.123 and OK reads that text back, so the digits beyond the third decimal are
  // lost even though nobody typed anything.
  regression_setup.reg_weights(1) = 0.12345;
  weights_run({test::showing(kRegrWeightsDialogId, {}, 1)});
  EXPECT_DOUBLE_EQ(regression_setup.reg_weights(1), 0.123);
  EXPECT_DOUBLE_EQ(regression_setup.reg_weights(8), 1000.0);
}

TEST_F(RegrDialogs, AnUnreadableFieldShowsTheDialogAgain) {
  // Too wide for its field: ten asterisks, which OK cannot read.
  regression_setup.reg_weights(8) = 1234567.0;
  weights_run({test::showing(kRegrWeightsDialogId, {}, 1), test::ok_reply(),
               test::showing(kRegrWeightsDialogId, {}, 2)});
  EXPECT_EQ(regression_setup.reg_weights(8), 1234567.0);
  EXPECT_TRUE(shown("message: Input error | " +
                    bad_number_message("(Pressures (psat/mmp))", "**********")));

  // A refused field stores nothing, the fields before it neither: Cancel
  // then keeps every weight.
  regression_setup.reg_weights(8) = 1000.0;
  // The 5 and the 7 are readable and come before the x, so storing field by field would change
  // weights before the refusal. All fields must be read before any weight is written.
  weights_run(
      {test::showing(kRegrWeightsDialogId,
                     {test::typed(1091, "5"), test::typed(1092, "7"), test::typed(1093, "x")}, 1),
       test::ok_reply(), test::showing(kRegrWeightsDialogId, {test::typed(1094, "  ")}, 2)});
  EXPECT_TRUE(shown("message: Input error | " + bad_number_message("(Liquid dropout)", "x")));
  EXPECT_EQ(regression_setup.reg_weights(8), 1000.0);
  EXPECT_EQ(regression_setup.reg_weights(7), 100.0);
  EXPECT_EQ(regression_setup.reg_weights(6), 300.0);
  EXPECT_EQ(regression_setup.reg_weights(5), 10.0);
}

TEST_F(RegrDialogs, DefaultPutsTheInitialWeightsIntoTheFields) {
  // 2.5 is none of the initial weights, so a weight that was kept and one that was reset cannot be
  // confused.
  for (int k = 1; k <= 8; ++k) regression_setup.reg_weights(k) = 2.5;
  // Default only fills the fields. Ending with Cancel leaves 2.5 in place, and the same press
  // followed by OK below stores the initial weights.
  weights_run({test::showing(kRegrWeightsDialogId, {test::pressed(kRegrWeightsDefault)}, 2)});
  EXPECT_EQ(regression_setup.reg_weights(1), 2.5) << "Cancel keeps the weights";
  weights_run({test::showing(kRegrWeightsDialogId, {test::pressed(kRegrWeightsDefault)}, 1)});
  const double expected[] = {0.1, 1.0, 1.0, 10.0, 10.0, 300.0, 100.0, 1000.0};
  for (int k = 1; k <= 8; ++k)
    EXPECT_DOUBLE_EQ(regression_setup.reg_weights(k), expected[k - 1]) << k;
}

}  // namespace
}  // namespace varnok
