#include "platform/system_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics_paint.h"
#include "platform/qt_app.h"
#include "platform/script.h"

namespace varnok {
namespace {

int& job_counter() {
  static int jobs = 0;
  return jobs;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The document is named after the file, without its folder.
QString document_name(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QFont print_font(std::string_view family, double points) {
  QString name = QString::fromUtf8(family.data(), qsizetype(family.size()));
  QFont font;
  if (!name.isEmpty() && QFontDatabase::hasFamily(name))
    font = QFont(name);
  else
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(points);
  return font;
}

// Characters of `line` from `from` on that fit into `width` pixels; at least one.
qsizetype fitting(const QString& line, qsizetype from, double width, const QFontMetricsF& metrics) {
  qsizetype lo = 1, hi = line.size() - from;
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (metrics.horizontalAdvance(line.mid(from, mid)) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int print_on(QPrinter& printer, std::string_view text, std::string_view font_family,
             const PrintLayout& layout) {
  QPainter painter;
  if (!painter.begin(&printer)) return -3;
  const QFont font(print_font(font_family, layout.font_points), &printer);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &printer);

  // Geometry in device pixels, the painter's origin at the printable area.
  const int resolution = printer.resolution();
  const QPageLayout page = printer.pageLayout();
  const QRect printable = page.paintRectPixels(resolution);
  const QRect paper = page.fullRectPixels(resolution);
  const int offset_x = printable.left() - paper.left();
  const int offset_y = printable.top() - paper.top();
  // A margin inside the unprintable border would cut the text off: start at
  // the printable edge instead.
  int left = int(std::lround(layout.margin_inch * printer.logicalDpiX())) - offset_x;
  if (left > printable.width() || left < 0) left = 0;
  int top = int(std::lround(layout.margin_inch * printer.logicalDpiY())) - offset_y;
  if (top > printable.height() || top < 0) top = 0;
  const int line_height = std::max(1, int(std::lround(metrics.height())));
  const int last_line = printable.height() - top - line_height;
  const double text_width = std::max(1, printable.width() - 2 * left);

  int y = top;
  for (std::string_view raw : split_lines(text)) {
    const std::string cut = print_line(raw, layout);
    const QString line = QString::fromUtf8(cut.data(), qsizetype(cut.size()));
    qsizetype from = 0;
    while (from < line.size()) {
      if (y > last_line) {
        printer.newPage();
        painter.setFont(font);
        y = top;
      }
      const qsizetype n = fitting(line, from, text_width, metrics);
      painter.drawText(QPointF(left, y + metrics.ascent()), line.mid(from, n));
      from += n;
      y += line_height;
    }
  }
  painter.end();
  return ++job_counter();
}

}  // namespace

std::string print_line(std::string_view line, const PrintLayout& layout) {
  const std::size_t keep = layout.max_line > 0 ? std::size_t(layout.max_line) : 0;
  if (line.size() > keep) line = line.substr(0, keep);
  const int stop = layout.tab_stop > 0 ? layout.tab_stop : 1;
  std::string out;
  for (char c : line) {
    if (c == '\t')
      out.append(stop - out.size() % stop, ' ');
    else
      out.push_back(c);
  }
  if (out.size() > keep) out.resize(keep);
  if (out.empty()) out.push_back(' ');
  return out;
}

int print_text(std::string_view doc_name, std::string_view text, std::string_view font_family,
               const PrintLayout& layout) {
  qt_app();
  const std::string name(doc_name);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(document_name(doc_name));
  printer.setCopyCount(1);
  if (script_active()) {
    const ScriptItem* answer = script_take(ScriptItem::Kind::print_answer, "print dialog");
    if (!answer || answer->reply != 1) {
      transcript_add("print_cancelled", name);
      return 0;
    }
    if (answer->path.empty()) {
      script_fail("print dialog: a print answer needs the path of its PDF");
      transcript_add("print_cancelled", name);
      return -2;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(answer->path));
    transcript_add("print", name, text);
    return print_on(printer, text, font_family, layout);
  }
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return 0;
  if (!printer.isValid()) return -2;
  return print_on(printer, text, font_family, layout);
}

void copy_text_to_clipboard(std::string_view text) {
  qt_app();
  QApplication::clipboard()->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool copy_frame_to_clipboard(int frame) {
  QImage image;
  if (!render_frame_image(frame, 0, 0, image)) return false;
  QApplication::clipboard()->setImage(image);
  return true;
}

std::string clipboard_text() {
  qt_app();
  return QApplication::clipboard()->text().toStdString();
}

bool clipboard_has_image() {
  qt_app();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

bool open_document(std::string_view path) {
  const QString file = QString::fromUtf8(path.data(), qsizetype(path.size()));
  // A missing document opens nothing and shows nothing.
  const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
  if (script_active()) {
    transcript_add("open", path);
    return exists;
  }
  if (!exists) return false;
  qt_app();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

bool open_web_page(std::string_view url) {
  const QUrl address(QString::fromUtf8(url.data(), qsizetype(url.size())).trimmed(),
                     QUrl::StrictMode);
  const bool web = address.isValid() && !address.host().isEmpty() &&
                   (address.scheme() == "http" || address.scheme() == "https");
  if (script_active()) {
    transcript_add("open", url);
    return web;
  }
  if (!web) return false;
  qt_app();
  return QDesktopServices::openUrl(address);
}

}  // namespace varnok
