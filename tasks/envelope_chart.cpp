#include "tasks/envelope_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/chart_kit.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/replay_text.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"

namespace varnok {

namespace {

constexpr int kLines = 20;         // line slots of envelope_result
constexpr int kLinePoints = 2000;  // points a slot holds
constexpr std::size_t kTitleWidth = 75;
constexpr int kEnvelopeCategory = 1;
constexpr std::string_view kEndNotePrefix = " The line ends here: ";
// What the report says of a line that ends short.
constexpr std::string_view kReportEndNote = " The phase envelope line ends at ";
constexpr std::string_view kReportCapillaryEndNote = " The capillary envelope line ends at ";
constexpr std::size_t kEndNoteLength = 400;  // characters the note spans at most
constexpr int kEndShortCodes = 7;            // the codes envelope_end_reason names

bool envelope_arrays_exist() {
  const envelope_result_record& e = envelope_result;
  return e.env_npts.size() >= kLines && e.env_t.rows() >= kLinePoints && e.env_t.cols() >= kLines &&
         e.env_p.rows() >= kLinePoints && e.env_p.cols() >= kLines &&
         e.hyd_t.size() >= kLinePoints && e.hyd_p.size() >= kLinePoints;
}

// Dash style of the stretches of a line that are no phase boundary; the
// reservoir line has style 4.
constexpr int kSplitDash = 2;

// A stretch is small on the chart and its two legs often lie on each other,
// where their dashes fill each other's gaps: a light band under it, wider
// than any line, shows where it is at any size and beside any other line.
constexpr int kSplitBandColour = 4;  // yellow
constexpr double kSplitBandWidth = 9.0;  // pixels

// Quality lines have a colour of their own: blue is the liquid-pressure
// branch of the capillary envelope, as the chart title says.
constexpr int kQualityColour = 8;  // magenta

// Vapour fraction as a short label: 0.25, 0.5, 1.
std::string fraction_label(double beta) {
  std::string s = fmt_f(beta, 0, 4);
  s.erase(0, s.find_first_not_of(' '));
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// Whether point i of line k lies where the feed splits on both sides.
bool split_point(int i, int k) {
  const DynMat<int>& split = envelope_result.env_split;
  return i >= 1 && k >= 1 && i <= split.rows() && k <= split.cols() && split(i, k) != 0;
}

// The points of slot k in drawing order (from its end when reversed) and
// which of them are no boundary: on the capillary envelope a point of
// either branch, as both branches share their points; nothing on a slot the
// chart appended.
struct SlotPoints {
  std::vector<GraphPoint> points;
  std::vector<char> split;
};

void slot_points(int k, bool reversed, const int split_lines[2], SlotPoints& out) {
  const envelope_result_record& e = envelope_result;
  const int n = std::clamp(e.env_npts(k), 0, kLinePoints);
  out.points.resize(std::size_t(n));
  out.split.assign(std::size_t(n), 0);
  for (int i = 1; i <= n; ++i) {
    const std::size_t at = std::size_t(reversed ? n - i : i - 1);
    out.points[at] = {e.env_t(i, k), e.env_p(i, k)};
    out.split[at] = split_point(i, split_lines[0]) || split_point(i, split_lines[1]);
  }
}

// The points as polylines: solid between two boundary points, dashed where a
// segment touches a point that is no boundary; the pen ends at the last
// point. A line without such points is one polyline in the current style.
void draw_points(const SlotPoints& s) {
  const std::size_t n = s.points.size();
  GGSETGRAPHCHARMODE(kChartCharMode);
  if (n < 2 || std::find(s.split.begin(), s.split.end(), 1) == s.split.end()) {
    GGADDGRAPHPOLYLINE(int(n), s.points);
    return;
  }
  const auto dashed_segment = [&](std::size_t j) { return s.split[j] || s.split[j + 1]; };
  for (std::size_t start = 0; start + 1 < n;) {
    const bool dashed = dashed_segment(start);
    std::size_t end = start + 1;
    while (end + 1 < n && dashed_segment(end) == dashed) ++end;
    GSETBROKENLINE(dashed ? kSplitDash : 0);
    GGSETGRAPHCHARMODE(kChartCharMode);
    GGADDGRAPHPOLYLINE(int(end - start + 1), s.points.data() + start);
    start = end;
  }
  GSETBROKENLINE(0);
}

// The runs of points [first, last] (0-based) whose segments touch a point
// that is no boundary.
std::vector<std::pair<std::size_t, std::size_t>> split_runs(const SlotPoints& s) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const std::size_t n = s.points.size();
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (!s.split[j] && !s.split[j + 1]) continue;
    if (!runs.empty() && runs.back().second == j)
      runs.back().second = j + 1;
    else
      runs.emplace_back(j, j + 1);
  }
  return runs;
}

// The band under a slot's stretches, or their dashes again over the lines
// drawn after the slot, in its colour.
void draw_split_runs(const SlotPoints& s, bool band, int colour) {
  for (const auto& [first, last] : split_runs(s)) {
    GSETLINECOLOUR(band ? kSplitBandColour : colour);
    GSETBROKENLINE(band ? 0 : kSplitDash);
    GSETLINEWIDTH(band ? kSplitBandWidth : 0.0);
    GGSETGRAPHCHARMODE(kChartCharMode);
    GGADDGRAPHPOLYLINE(int(last - first + 1), s.points.data() + first);
  }
  GSETLINEWIDTH(0.0);
  GSETBROKENLINE(0);
}

// A quality line, labelled at its first point with its vapour fraction. The
// trace starts on the side where the fraction holds (beyond the critical
// point the line goes on as the 1 - beta line), and is drawn from its end so
// that the kit's pen stops at that first point.
void draw_quality_line(int k, double beta, SlotPoints& points) {
  const envelope_result_record& e = envelope_result;
  const int own[2] = {k, 0};
  slot_points(k, true, own, points);
  draw_points(points);
  if (!points.points.empty() && std::isfinite(e.env_t(1, k)) && std::isfinite(e.env_p(1, k)))
    GDRAWTEXT(" " + fraction_label(beta));
}

// Slot k's points; a slot of count 0 draws nothing. split_lines name the
// lines whose marks count for it (0: none).
void draw_slot(int k, const int split_lines[2], SlotPoints& points) {
  slot_points(k, false, split_lines, points);
  draw_points(points);
}

// Least and greatest of the finite values.
void extend_range(double v, double& lo, double& hi) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// The words of text in lines no wider than width (world units) at the
// current character size; a word wider than that has a line of its own.
std::vector<std::string> wrapped_lines(std::string_view text, double width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = text.find_first_not_of(' ');
  while (i != std::string_view::npos) {
    const std::size_t j = std::min(text.find(' ', i), text.size());
    const std::string word(text.substr(i, j - i));
    const std::string longer = line.empty() ? " " + word : line + " " + word;
    if (!line.empty() && graphics_text_width(longer) > width) {
      lines.push_back(line);
      line = " " + word;
    } else {
      line = longer;
    }
    i = text.find_first_not_of(' ', j);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A note drawn on the chart: its reason, its mark and its block of text
// (world units).
struct end_note_place {
  std::string_view why;
  double mark_x = 0.0, mark_y = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Where a line ends short: a mark at its last converged point (K, atm) and
// the reason the report gives beside it, in lines that stay inside the
// axes' box (the mark often lies at its right or lower edge). The notes
// drawn before (placed) are kept clear of: the plain and the capillary line
// often end next to each other. Where one of them gives the same reason at
// a mark within a character of this one, it serves both and only the mark
// is drawn.
void draw_end_note(int end_short, double t_end, double p_end, const envelope_chart_setup& setup,
                   std::vector<end_note_place>& placed) {
  const std::string_view why = envelope_end_reason(end_short);
  if (why.empty() || !std::isfinite(t_end) || !std::isfinite(p_end)) return;
  double t = 0.0, p = 0.0;
  temp_to_disp(setup.t_unit, t_end, t);
  p_to_disp(setup.p_unit, p_end, p);
  GSETCHARSIZEPOINT_INT(kChartMarkPoints);
  GSETLINECOLOUR(2);
  const GraphPoint stroke[2] = {{t, p}, {t, p}};
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHPOLYLINE(2, stroke);
  GDRAWMARKER(0);

  double box_x1 = 0, box_x2 = 0, box_y1 = 0, box_y2 = 0;
  graph_axes_box(box_x1, box_x2, box_y1, box_y2);
  double mark_x = 0, mark_y = 0;
  graph_point_world(t, p, mark_x, mark_y);
  double cw = 0, ch = 0;
  GENQCHARATTRIBS(cw, ch);
  for (const end_note_place& n : placed) {
    if (n.why == why && std::fabs(n.mark_x - mark_x) <= cw && std::fabs(n.mark_y - mark_y) <= ch) {
      GSETLINECOLOUR(1);
      GSETCHARSIZEPOINT_INT(kChartFontPoints);
      return;
    }
  }
  const std::vector<std::string> lines =
      wrapped_lines(std::string(kEndNotePrefix) + std::string(why), box_x2 - box_x1);
  double block_width = 0.0;
  for (const std::string& line : lines)
    block_width = std::max(block_width, graphics_text_width(line));
  const double pitch = 1.25 * ch;
  const double block_height = pitch * double(lines.size());
  // Right of the mark where the lines fit, else ending at the box's right edge.
  double x = std::min(mark_x + 0.5 * cw, box_x2 - block_width);
  x = std::max(x, box_x1);
  // Below the mark where the lines fit above the x axis, else above it.
  double top = mark_y - 0.5 * ch;
  if (top - block_height < box_y1) top = mark_y + 0.5 * ch + block_height;
  const auto inside = [&](double t) {
    return std::max(std::min(t, box_y2), box_y1 + block_height);
  };
  top = inside(top);
  // Clear of the notes drawn before: below the one it meets where the lines
  // fit above the x axis, else above it.
  for (const end_note_place& n : placed) {
    const bool meets = x < n.x2 && n.x1 < x + block_width && top - block_height < n.y2 && n.y1 < top;
    if (!meets) continue;
    const double below = n.y1 - 0.25 * ch;
    top = inside(below - block_height >= box_y1 ? below : n.y2 + 0.25 * ch + block_height);
  }
  placed.push_back({why, mark_x, mark_y, x, x + block_width, top - block_height, top});
  for (std::size_t k = 0; k < lines.size(); ++k) {
    GMOVETO2D(x, top - pitch * double(k) - ch);
    GDRAWTEXT(lines[k]);
  }
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
}

}  // namespace

std::string_view envelope_end_reason(int end_short) {
  switch (end_short) {
    case 1:
      return "no point beyond it converges to equal fugacities, with the step shortened or "
             "another variable held";
    case 2:
      return "the points beyond it no longer move";
    case 3:
      return "no point beyond it could be predicted";
    case 4:
      return "beyond it a phase would lie on a root of the equation of state that is not its "
             "stable one";
    case 5:
      return "beyond it the line turns and runs back over the stretch it has traced";
    case 6:
      return "beyond it the feed splits into two phases on both sides of the line";
    case 7:
      return "beyond it the feed is stable on both sides of the line";
    default:
      return "";
  }
}

int envelope_end_code(envelope_end why) {
  switch (why) {
    case envelope_end::no_convergence:
      return 1;
    case envelope_end::no_progress:
      return 2;
    case envelope_end::no_prediction:
      return 3;
    case envelope_end::metastable_root:
      return 4;
    case envelope_end::turned_back:
      return 5;
    case envelope_end::left_boundary:
      return 6;
    case envelope_end::stable_beside:
      return 7;
    default:
      return 0;
  }
}

envelope_chart_setup current_envelope_chart_setup() {
  return {app_settings.t_unit, app_settings.p_unit, envelope_quality_lines.n_quality_lines,
          capillary_switch};
}

void plot_phase_envelope() { plot_phase_envelope(current_envelope_chart_setup()); }

void plot_phase_envelope(const envelope_chart_setup& setup) {
  if (!envelope_arrays_exist()) return;
  const bool capillary_branches = setup.capillary;
  envelope_result_record& e = envelope_result;
  const int nq = std::clamp(setup.n_quality_lines, 0, 10);
  // A pore run can trace its capillary line where the plain line has no
  // two points (a single component's): the chart shows that line, and its
  // end, rather than leave an earlier run's chart beside this run's report.
  const bool main_drawn = e.env_npts(1) >= 2;
  const auto run_reaches = [&](int slot) {
    for (int k = 2; k <= slot; ++k)
      if (e.env_npts(k) <= 0) return false;
    return true;
  };
  const bool capillary_only = !main_drawn && capillary_branches && nq + 3 <= kLines &&
                              e.env_npts(nq + 2) >= 2 && run_reaches(nq + 3);
  if (!main_drawn && !capillary_only) return;  // the old chart stays

  // The unbroken run of lines with points; line 1 belongs to it.
  int m = 1;
  while (m < kLines && e.env_npts(m + 1) > 0) ++m;

  // Vertical line at the reservoir temperature, up to the envelope's highest pressure.
  int reservoir_slot = 0;
  if (res_specs.has_t_psat && m < kLines) {
    double t_res = 0.0;
    temp_to_disp(setup.t_unit, res_specs.t_res, t_res);
    const int n1 = std::min(e.env_npts(1), kLinePoints);
    double t_max = -std::numeric_limits<double>::infinity();
    double p_max = -std::numeric_limits<double>::infinity();
    for (int i = 1; i <= n1; ++i) {
      if (std::isfinite(e.env_t(i, 1))) t_max = std::max(t_max, e.env_t(i, 1));
      if (std::isfinite(e.env_p(i, 1))) p_max = std::max(p_max, e.env_p(i, 1));
    }
    if (main_drawn && t_max > t_res) {
      reservoir_slot = m + 1;
      e.env_npts(reservoir_slot) = 2;
      e.env_t(1, reservoir_slot) = t_res;
      e.env_p(1, reservoir_slot) = 0.0;
      e.env_t(2, reservoir_slot) = t_res;
      e.env_p(2, reservoir_slot) = p_max;
      m = reservoir_slot;
    }
  }

  int hydrate_slot = 0;
  if (hydrate_option && m < kLines) {
    hydrate_slot = m + 1;
    const int n = std::clamp(e.hyd_npts, 0, kLinePoints);
    e.env_npts(hydrate_slot) = n;
    for (int i = 1; i <= n; ++i) {
      e.env_t(i, hydrate_slot) = e.hyd_t(i);
      e.env_p(i, hydrate_slot) = e.hyd_p(i);
    }
    for (int k = hydrate_slot + 1; k <= kLines; ++k) e.env_npts(k) = 0;
  }

  // The chart's curves: the slots before the first empty one after line 1.
  int n_curves = 1;
  while (n_curves < kLines && e.env_npts(n_curves + 1) > 0) ++n_curves;

  double x_lo = 1000.0, x_hi = 0.0, y_lo = 1000.0, y_hi = 0.0;
  for (int k = main_drawn ? 1 : 2; k <= n_curves; ++k) {
    const int n = std::min(e.env_npts(k), kLinePoints);
    for (int i = 1; i <= n; ++i) {
      extend_range(e.env_t(i, k), x_lo, x_hi);
      extend_range(e.env_p(i, k), y_lo, y_hi);
    }
  }

  gui_tab_handles_record& tabs = main_widgets.tabs;
  open_result_chart(tabs.graphics_page_1, tabs.graphics_frame_1);
  draw_result_axes(x_lo, x_hi, y_lo, y_hi);

  SlotPoints points;
  auto drawn = [&](int k) { return k >= 1 && k <= n_curves; };
  // A slot this chart appended is drawn only as itself, never as a quality
  // line or a capillary branch that left its place empty.
  auto appended = [&](int k) { return k == reservoir_slot || k == hydrate_slot; };

  const int no_marks[2] = {0, 0};
  const int envelope_marks[2] = {1, 0};
  const int capillary_marks[2] = {nq + 2, nq + 3};
  // The slots that can hold stretches, with their colours: their bands go
  // under every line and their dashes over every line.
  struct marked_slot {
    SlotPoints points;
    int colour;
  };
  std::vector<marked_slot> marked;
  const auto mark_slot = [&](int k, const int split_lines[2], int colour) {
    marked_slot m{{}, colour};
    slot_points(k, false, split_lines, m.points);
    if (!split_runs(m.points).empty()) marked.push_back(std::move(m));
  };
  if (main_drawn) mark_slot(1, envelope_marks, 1);
  for (int k = 2; k <= nq + 1; ++k)
    if (drawn(k) && !appended(k)) {
      const int own[2] = {k, 0};
      mark_slot(k, own, kQualityColour);
    }
  if (capillary_branches) {
    if (drawn(nq + 2) && !appended(nq + 2)) mark_slot(nq + 2, capillary_marks, 7);
    if (drawn(nq + 3) && !appended(nq + 3)) mark_slot(nq + 3, capillary_marks, 5);
  }
  for (const marked_slot& m : marked) draw_split_runs(m.points, true, m.colour);
  GSETLINECOLOUR(1);
  if (main_drawn) draw_slot(1, envelope_marks, points);
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRID(0, 0, kChartGridStyle, kChartGridStyle);
  if (nq > 0) {
    GSETLINECOLOUR(kQualityColour);
    GSETBROKENLINE(0);
    for (int k = 2; k <= nq + 1; ++k)
      if (drawn(k) && !appended(k))
        draw_quality_line(k, envelope_quality_lines.quality_values(k - 1), points);
    GSETLINECOLOUR(1);
  }
  if (capillary_branches) {
    GSETLINECOLOUR(7);
    if (drawn(nq + 2) && !appended(nq + 2)) draw_slot(nq + 2, capillary_marks, points);
    GSETLINECOLOUR(5);
    if (drawn(nq + 3) && !appended(nq + 3)) draw_slot(nq + 3, capillary_marks, points);
  }
  if (hydrate_option && drawn(hydrate_slot)) {
    GSETLINECOLOUR(5);
    draw_slot(hydrate_slot, no_marks, points);
  }
  if (drawn(reservoir_slot)) {
    GSETLINECOLOUR(2);
    GSETBROKENLINE(4);
    draw_slot(reservoir_slot, no_marks, points);
    GSETLINECOLOUR(1);
  }
  for (const marked_slot& m : marked) draw_split_runs(m.points, false, m.colour);
  GSETLINECOLOUR(1);

  // The notes of the lines drawn, as the report gives them.
  std::vector<end_note_place> notes;
  if (main_drawn) draw_end_note(e.env_end_short, e.env_end_t, e.env_end_p, setup, notes);
  if (capillary_branches && drawn(nq + 2) && !appended(nq + 2) && e.env_npts(nq + 2) >= 2)
    draw_end_note(e.env_cap_end_short, e.env_cap_end_t, e.env_cap_end_p, setup, notes);

  // A point where the feed splits on both sides is no critical point of the
  // boundary, whatever label it carries.
  // A line can pass more than one critical point: each labelled one is
  // marked, over every line.
  const int ic = e.env_crit_index;
  const int n1 = std::min(e.env_npts(1), kLinePoints);
  for (int i = 1; main_drawn && i <= n1; ++i) {
    const bool critical = i == ic || (i <= e.env_label.rows() && e.env_label(i, 1) == "CRIT");
    if (critical && !split_point(i, 1)) draw_critical_mark(e.env_t(i, 1), e.env_p(i, 1));
  }

  points = SlotPoints{};
  GSETBROKENLINE(0);
  GSETLINECOLOUR(1);
  // The title names only the curves that are drawn.
  const bool hydrate_drawn = hydrate_option && drawn(hydrate_slot);
  auto branch_drawn = [&](int k) { return drawn(k) && k != reservoir_slot && k != hydrate_slot; };
  const bool capillary_drawn = capillary_branches && (branch_drawn(nq + 2) || branch_drawn(nq + 3));
  const char* title = hydrate_drawn     ? "PT Envelope and Hydrate Curve (green)"
                      : capillary_drawn ? "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"
                                        : "Phase Envelope";
  draw_chart_title(title, kTitleWidth);
  set_page_tab_title(tabs.graphics_page_1, "Phase envelope");
  draw_axis_title(
      "Temperature (" + std::string(unit_name(unit_kind::temperature, setup.t_unit)) + ")", 20.0, 1,
      kTitleWidth);
  draw_axis_title("Pressure (" + std::string(unit_name(unit_kind::pressure, setup.p_unit)) + ")",
                  30.0, 2, kTitleWidth);
  GFLUSHGRAPHICS();
}

namespace {

// Passes the lines up to and including the next header beginning with "Temp";
// false at the end of the text.
bool skip_to_header(ReplayLines& lines) {
  std::string_view line;
  while (lines.next(line))
    if (first_word_begins(line, "Temp")) return true;
  return false;
}

// Whether a table row carries the mark of a point where the feed splits on
// both sides of the line.
bool row_marked_split(std::string_view line) {
  std::size_t at = line.find(kSplitMark);
  for (; at != std::string_view::npos; at = line.find(kSplitMark, at + 1)) {
    const std::size_t end = at + kSplitMark.size();
    if (at > 0 && line[at - 1] == ' ' && (end == line.size() || line[end] == ' ')) return true;
  }
  return false;
}

}  // namespace

envelope_chart_setup parse_envelope_text(std::string_view text) {
  envelope_result_record& e = envelope_result;
  envelope_chart_setup setup;
  const int t_code = replay_unit_code(text, "Temp(", 5, t_unit_letters, 1);
  const int p_code = replay_unit_code(text, "Pres(", 5, p_unit_names, 3);
  setup.t_unit = t_code;
  setup.p_unit = p_code;

  // The critical temperature: the first number of the row labelled CRIT.
  bool has_tc = false;
  double tc = 0.0;
  if (const std::size_t at = text.find("CRIT"); at != std::string_view::npos) {
    const std::size_t from = at > 30 ? at - 30 : 0;
    has_tc = leading_numbers(text.substr(from, at - from), 1, &tc);
  }

  ReplayLines lines(text);
  std::string_view line;
  double row[3] = {0, 0, 0};

  // Main table: line 1; the last row at the critical temperature is the
  // critical point, and each further row labelled CRIT one more.
  int n = 0;
  bool first_crit = true;
  if (skip_to_header(lines)) {
    while (lines.next(line) && leading_numbers(line, 2, row)) {
      if (n >= kLinePoints) continue;
      ++n;
      e.env_t(n, 1) = row[0];
      e.env_p(n, 1) = row[1];
      e.env_split(n, 1) = row_marked_split(line) ? 1 : 0;
      if (has_tc && std::fabs(row[0] - tc) < 0.001) e.env_crit_index = n;
      const bool crit = line.find("CRIT") != std::string_view::npos;
      e.env_label(n, 1) = crit && !first_crit ? "CRIT" : "";
      if (crit) first_crit = false;
    }
  }
  e.env_npts(1) = n;

  if (text.find("Phase Envelope including Pc") != std::string_view::npos) {
    setup.capillary = true;
    n = 0;
    if (skip_to_header(lines)) {
      while (lines.next(line) && leading_numbers(line, 3, row)) {
        if (n >= kLinePoints) continue;
        ++n;
        e.env_t(n, 2) = row[0];
        e.env_p(n, 2) = row[1];
        e.env_t(n, 3) = row[0];
        e.env_p(n, 3) = row[2];
        e.env_split(n, 2) = e.env_split(n, 3) = row_marked_split(line) ? 1 : 0;
      }
    }
    e.env_npts(2) = n;
    e.env_npts(3) = n;
  }

  // A line that ended short: the report's note gives where (in the text's
  // units) and why.
  const auto read_end_note = [&](std::string_view prefix, int& end_short, double& t_end,
                                 double& p_end) {
    end_short = 0;
    const std::size_t at = text.find(prefix);
    if (at == std::string_view::npos) return;
    // The note may be wrapped over records.
    std::string note;
    for (const char ch : text.substr(at + prefix.size(), kEndNoteLength))
      if (ch != '|' && ch != '\n' && ch != '\r') note += ch;
    double where[2] = {0.0, 0.0};
    std::string numbers(note.substr(0, note.find(':')));
    for (char& ch : numbers)
      if (ch == ',') ch = ' ';
    const char* from = numbers.c_str();
    char* next = nullptr;
    where[0] = std::strtod(from, &next);
    const bool has_t = next != from;
    while (*next == ' ') ++next;
    while (*next != '\0' && *next != ' ') ++next;  // the temperature's unit
    while (*next == ' ') ++next;
    // The capillary line names the phase whose pressure follows.
    if (*next == 'P')
      while (*next != '\0' && *next != ' ') ++next;
    from = next;
    where[1] = std::strtod(from, &next);
    const bool has_p = next != from;
    for (int code = 1; code <= kEndShortCodes && has_t && has_p; ++code) {
      if (note.find(envelope_end_reason(code)) == std::string::npos) continue;
      end_short = code;
      temp_from_disp(t_code, where[0], t_end);
      p_from_disp(p_code, where[1], p_end);
    }
  };
  read_end_note(kReportEndNote, e.env_end_short, e.env_end_t, e.env_end_p);
  read_end_note(kReportCapillaryEndNote, e.env_cap_end_short, e.env_cap_end_t, e.env_cap_end_p);

  // The work arrays of the hydrate curve are not set after allocation, so an
  // entry without a hydrate table leaves no count from an earlier run.
  n = 0;
  if (text.find("Hydrate formation curve") != std::string_view::npos && skip_to_header(lines)) {
    while (lines.next(line) && leading_numbers(line, 2, row)) {
      if (n >= kLinePoints) continue;
      ++n;
      e.hyd_t(n) = row[0];
      e.hyd_p(n) = row[1];
    }
  }
  e.hyd_npts = n;
  return setup;
}

void replay_envelope_log(int entry) {
  allocate_task(kTaskEnvelope);
  envelope_result.env_npts.fill(0);  // not set by the allocation

  if (!log_entry_text(kEnvelopeCategory, entry, text_buffer)) text_buffer.clear();
  const envelope_chart_setup setup = parse_envelope_text(text_buffer);

  gui_tab_handles_record& tabs = main_widgets.tabs;
  set_page_tab_title(tabs.graphics_page_1, "Phase envelope");
  GMSETWIDGETSTATUS(tabs.graphics_page_1, 1);
  plot_phase_envelope(setup);
  deallocate_task(kTaskEnvelope);
}

}  // namespace varnok
