// Simple 16 x 16 line pictures for the icon bar: the kit's standard icons by
// their meaning (new, open, save, copy, print, documentation) and the
// program's own icons by what their command does.
#include "platform/icon_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>

namespace varnok {
namespace {

using Draw = void (*)(QPainter&);

void page(QPainter& p, int x, int y) {
  QPolygon sheet;
  sheet << QPoint(x, y) << QPoint(x + 7, y) << QPoint(x + 10, y + 3) << QPoint(x + 10, y + 13)
        << QPoint(x, y + 13);
  p.setBrush(Qt::white);
  p.drawPolygon(sheet);
  p.drawLine(x + 7, y, x + 7, y + 3);
  p.drawLine(x + 7, y + 3, x + 10, y + 3);
}

void draw_new(QPainter& p) { page(p, 3, 1); }

void draw_open(QPainter& p) {
  p.setBrush(QColor(240, 200, 80));
  QPolygon folder;
  folder << QPoint(1, 4) << QPoint(6, 4) << QPoint(7, 6) << QPoint(14, 6) << QPoint(14, 13)
         << QPoint(1, 13);
  p.drawPolygon(folder);
}

void floppy(QPainter& p) {
  p.setBrush(QColor(60, 90, 170));
  p.drawRect(2, 2, 12, 12);
  p.setBrush(Qt::white);
  p.drawRect(4, 2, 8, 5);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(5, 10, 6, 4);
}

void draw_save(QPainter& p) { floppy(p); }

void draw_copy(QPainter& p) {
  page(p, 1, 0);
  page(p, 5, 2);
}

void draw_print(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 8, 5);
  p.setBrush(QColor(150, 150, 150));
  p.drawRect(1, 6, 14, 6);
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 8, 5);
}

void draw_help(QPainter& p) {
  p.setBrush(QColor(40, 100, 200));
  p.drawEllipse(1, 1, 14, 14);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(12);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, "?");
}

void draw_process(QPainter& p) {
  p.setBrush(QColor(40, 160, 60));
  QPolygon play;
  play << QPoint(4, 2) << QPoint(13, 8) << QPoint(4, 14);
  p.drawPolygon(play);
}

void draw_normalize(QPainter& p) {
  QFont f = p.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(30, 60, 150));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(0x03A3)));
}

void draw_slimtube(QPainter& p) {
  p.setBrush(QColor(230, 210, 160));
  p.drawRect(1, 5, 14, 6);
  for (int x = 4; x < 15; x += 3) p.drawLine(x, 5, x, 11);
}

void draw_save_text(QPainter& p) {
  floppy(p);
  p.setPen(QColor(200, 40, 40));
  p.drawLine(6, 4, 10, 4);
  p.drawLine(8, 4, 8, 7);
}

void draw_envelope(QPainter& p) {
  QPainterPath dome(QPointF(2, 14));
  dome.cubicTo(QPointF(3, 0), QPointF(12, 0), QPointF(14, 14));
  p.setPen(QPen(QColor(30, 60, 150), 1.5));
  p.drawPath(dome);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40));
  p.drawEllipse(QPointF(9.5, 4.5), 1.8, 1.8);
}

void draw_add_gas(QPainter& p) {
  p.setBrush(QColor(170, 210, 240));
  p.drawEllipse(1, 6, 7, 7);
  p.drawEllipse(6, 2, 5, 5);
  p.setPen(QPen(QColor(40, 160, 60), 2));
  p.drawLine(12, 9, 12, 15);
  p.drawLine(9, 12, 15, 12);
}

void draw_characterize(QPainter& p) {
  p.setBrush(QColor(90, 130, 200));
  const int heights[] = {12, 9, 7, 5, 3};
  for (int k = 0; k < 5; ++k) p.drawRect(1 + 3 * k, 15 - heights[k], 2, heights[k]);
}

void draw_pvt_cell(QPainter& p) {
  p.setBrush(QColor(240, 240, 240));
  p.drawRect(4, 1, 8, 14);
  p.setBrush(QColor(220, 170, 60));
  p.drawRect(4, 8, 8, 7);
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(3, 4, 10, 2);
}

void draw_viscosity(QPainter& p) {
  QPainterPath drop(QPointF(8, 1));
  drop.cubicTo(QPointF(12, 7), QPointF(14, 10), QPointF(8, 15));
  drop.cubicTo(QPointF(2, 10), QPointF(4, 7), QPointF(8, 1));
  p.setBrush(QColor(200, 140, 40));
  p.drawPath(drop);
}

struct Picture {
  const char* name;  // lower case
  Draw draw;
};

constexpr Picture kPictures[] = {
    {"mstd1001", draw_new},      {"mstd1002", draw_open},       {"mstd1003", draw_save},
    {"mstd1005", draw_copy},     {"mstd1007", draw_print},      {"mstd1008", draw_help},
    {"process", draw_process},   {"normz", draw_normalize},     {"scfg", draw_slimtube},
    {"savetasf", draw_save_text}, {"pc", draw_envelope},        {"addgas", draw_add_gas},
    {"char", draw_characterize}, {"pvt", draw_pvt_cell},        {"visc", draw_viscosity},
};

}  // namespace

QIcon icon_picture(std::string_view name) {
  const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
  for (const Picture& pic : kPictures) {
    if (key != QLatin1String(pic.name)) continue;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(40, 40, 40));
    pic.draw(painter);
    painter.end();
    return QIcon(pixmap);
  }
  return QIcon();
}

}  // namespace varnok
