// Message, information and file boxes of the kit and of the system.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/qt_app.h"
#include "platform/vector_state.h"
#include "platform/script.h"
#include "platform/system_dialogs.h"

namespace varnok {
namespace {

// Shows message, information and file boxes through Qt, or answers them from a script without
// opening a window. The message and information functions write a transcript entry, then take the
// scripted reply if a script is active and otherwise run a modal box; the file functions work
// alike but write no transcript. Replies leave as the four numbers below, whatever Qt returned.
// While a repeated_boxes_once lives, a message box with OK alone appears once for each title and
// text, tracked by a counter and a set shared by both message functions.
constexpr int kReplyOk = 4, kReplyYes = 6, kReplyCancel = 1, kReplyNo = 7;

// Without a scripted item the answer is Cancel, even for a box that offers no such button.
int scripted_reply(std::string_view asked_by) {
  const ScriptItem* item = script_take(ScriptItem::Kind::message_reply, asked_by);
  return item ? item->reply : kReplyCancel;
}

QWidget* active_window() { return QApplication::activeWindow(); }

int run_box(std::string_view title, std::string_view text, QMessageBox::Icon icon,
            QMessageBox::StandardButtons buttons) {
  // Declared ahead of the box, so it is destroyed after the box and after all that Qt ran for it.
  VectorStateGuard clean_on_return;
  qt_app();
  QMessageBox box(icon, gui::qs(title), gui::with_breaks(text), buttons, active_window());
  switch (box.exec()) {
    case QMessageBox::Ok: return kReplyOk;
    case QMessageBox::Yes: return kReplyYes;
    case QMessageBox::Cancel: return kReplyCancel;
    case QMessageBox::No: return kReplyNo;
    // Any other result of exec(): 1 if the box offered Cancel, otherwise 7, so a Yes/No box ends
    // as No.
    default: return buttons.testFlag(QMessageBox::Cancel) ? kReplyCancel : kReplyNo;
  }
}

// Codes other than 1, 3 and 4 give OK alone; seen_in_scope compares with that result to tell which
// boxes may be left out.
QMessageBox::StandardButtons kit_buttons(int buttons) {
  switch (buttons) {
    case 1: return QMessageBox::Ok | QMessageBox::Cancel;
    case 3: return QMessageBox::Yes | QMessageBox::No;
    case 4: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon kit_icon(int icon) {
  switch (icon) {
    case BOX_ICON_INFORMATION:
      return QMessageBox::Information;
    case BOX_ICON_WARNING:
      return QMessageBox::Warning;
    case BOX_ICON_QUESTION:
      return QMessageBox::Question;
    case BOX_ICON_ERROR:
      return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

// "E300 Files|*.data|All Files|*.*" (description first) as a Qt filter.
QString qt_filter(std::string_view filter, bool pattern_first) {
  QStringList parts = gui::qs(filter).split('|');
  QStringList out;
  // Parts are taken in pairs: the example above becomes "E300 Files (*.data);;All Files (*.*)". A
  // last part without a partner is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = pattern_first ? parts[i] : parts[i + 1];
    QString description = pattern_first ? parts[i + 1] : parts[i];
    // Qt separates the patterns inside the brackets by blanks: "*.a;*.b" becomes "*.a *.b".
    pattern.replace(';', ' ');
    out << description.trimmed() + " (" + pattern.trimmed() + ")";
  }
  return out.join(";;");
}

// Returns -1 and leaves path alone when the script has no item or an empty path, which stands for
// a cancelled box.
int scripted_file(std::string_view asked_by, std::string& path) {
  const ScriptItem* item = script_take(ScriptItem::Kind::file_answer, asked_by);
  if (!item || item->path.empty()) return -1;
  path = item->path;
  return 0;
}

// Qt reads a typed name in the folder the browser shows, but tells whether
// it is a folder in the working folder: a folder's name shown elsewhere got
// the default extension and came back as a file. Open on a folder's name
// enters that folder.
class FolderEnteringDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
      const QString typed = name->text();
      // Qt's dialog writes several names in quotes; such a text goes to the base class as it is.
      if (!typed.isEmpty() && !typed.contains('"')) {
        const QFileInfo info(directory().absoluteFilePath(typed));
        if (info.isDir()) {
          setDirectory(QDir::cleanPath(info.absoluteFilePath()));
          // Returning without the base accept() keeps the dialog open, now in the new folder and
          // with an empty name.
          name->clear();
          return;
        }
      }
    }
    QFileDialog::accept();
  }
};

// Returns 0 with the choice in path, or -1 with path unchanged. On entry path may hold a proposed
// name.
int file_dialog(bool save, std::string_view title, std::string_view filter,
                std::string_view default_extension, std::string& path) {
  if (script_active())
    return scripted_file(save ? "save_file_dialog" : "open_file_dialog", path);
  VectorStateGuard clean_on_return;
  qt_app();
  FolderEnteringDialog dialog(active_window(), gui::qs(title));
  dialog.setNameFilter(qt_filter(filter, false));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile admits names that do not exist yet, in open mode too, so a 0 does not promise that the
  // file is there.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(gui::qs(default_extension));
  // A proposed name with wildcards only chooses the filter.
  if (!path.empty() && path.find('*') == std::string::npos) {
    QFileInfo proposed(gui::qs(path));
    if (proposed.dir().exists()) dialog.setDirectory(proposed.dir());
    dialog.selectFile(proposed.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return -1;
  QString chosen = dialog.selectedFiles().first();
  // Qt leaves the default extension off a typed name that is also a folder
  // of the working folder; the name chosen is a file's all the same.
  const QFileInfo named(chosen);
  // With the default "txt", "run" becomes "run.txt", while "run.v2" has a suffix already and
  // "run." ends in a dot: both stay as typed. A real folder gets no extension either.
  if (save && !default_extension.empty() && named.suffix().isEmpty() && !named.isDir() &&
      !chosen.endsWith('.'))
    chosen += "." + gui::qs(default_extension);
  // The folder must exist, the file need not.
  if (!QFileInfo(chosen).dir().exists()) return -1;
  path = gui::ss(chosen);
  return 0;
}

// Boxes with OK alone already shown while a repeated_boxes_once lives.
int once_scopes = 0;
// The key is title and text only: the same words with another icon count as the same box.
std::set<std::pair<std::string, std::string>> shown_once;

// True when the box was shown before in the scope: it is not shown again.
bool seen_in_scope(std::string_view title, std::string_view text, int buttons) {
  // Outside a scope nothing is recorded, so boxes shown earlier do not silence the first one in a
  // new scope. The emplace below both asks and records, hence one call per box.
  if (once_scopes == 0 || kit_buttons(buttons) != QMessageBox::Ok) return false;
  return !shown_once.emplace(std::string(title), std::string(text)).second;
}

}  // namespace

repeated_boxes_once::repeated_boxes_once() { ++once_scopes; }
repeated_boxes_once::~repeated_boxes_once() {
  // Scopes may nest; the list is forgotten when the outermost one ends.
  if (--once_scopes == 0) shown_once.clear();
}

// A repeated box returns before the transcript and the script, so it leaves no entry there and
// asks for no scripted reply.
int GMDISPLAYMESSAGEBOX(std::string_view title, std::string_view text, int icon, int buttons) {
  if (seen_in_scope(title, text, buttons)) return kReplyOk;
  transcript_add("message", title, text, icon);
  if (script_active()) return scripted_reply("GMDISPLAYMESSAGEBOX");
  return run_box(title, text, kit_icon(icon), kit_buttons(buttons));
}

void GUIMSG(std::string_view title, std::string_view text, int icon, int buttons, int& reply) {
  reply = GMDISPLAYMESSAGEBOX(title, text, icon, buttons);
}

// Not subject to repeated_boxes_once: each call is shown. Under a script the reply is asked for
// and dropped, since the caller gets none.
void GMDISPLAYINFOBOX(std::string_view title, std::string_view text) {
  transcript_add("info", title, text, BOX_ICON_INFORMATION);
  if (script_active()) {
    scripted_reply("GMDISPLAYINFOBOX");
    return;
  }
  run_box(title, text, QMessageBox::Information, QMessageBox::Ok);
}

// name and folder go in as the proposal and come out as the choice. On cancel name is emptied and
// folder stays, so an empty name is the sign of a cancelled box. The filter has the pattern first
// here, unlike in file_dialog.
void GMFILEBROWSER(std::string& name, std::string& folder, std::string_view filter, int mode,
                   std::string_view title) {
  std::string chosen;
  if (script_active()) {
    if (scripted_file("GMFILEBROWSER", chosen) != 0) {
      name.clear();
      return;
    }
  } else {
    VectorStateGuard clean_on_return;
    qt_app();
    QString start = gui::qs(folder);
    // A name with wildcards is no file to propose, so the browser then starts in the folder alone.
    if (!name.empty() && name.find('*') == std::string::npos)
      start = QDir(start).filePath(gui::qs(name));
    QString f = qt_filter(filter, true);
    // In save mode the caller asks before replacing a file (it may add an
    // extension first): the browser asking as well would ask twice.
    QString picked = mode == 1
                         ? QFileDialog::getSaveFileName(active_window(), gui::qs(title), start, f,
                                                        nullptr, QFileDialog::DontConfirmOverwrite)
                         : QFileDialog::getOpenFileName(active_window(), gui::qs(title), start, f);
    if (picked.isEmpty()) {
      name.clear();
      return;
    }
    chosen = gui::ss(picked);
  }
  // "/data/run.txt" gives the name "run.txt" and the folder "/data"; a bare name, possible from a
  // script, leaves folder as it was.
  std::filesystem::path p(chosen);
  name = p.filename().string();
  if (p.has_parent_path()) folder = p.parent_path().string();
}

// Turns its own icon codes into the kit's first, so the transcript carries the same codes as for
// GMDISPLAYMESSAGEBOX. An unknown code shows no icon.
int plain_message_box(std::string_view title, std::string_view text, int icon, int buttons) {
  if (seen_in_scope(title, text, buttons)) return kReplyOk;
  int kit_code = BOX_ICON_NONE;
  switch (icon) {
    case PLAIN_ICON_ERROR:
      kit_code = BOX_ICON_ERROR;
      break;
    case PLAIN_ICON_QUESTION:
      kit_code = BOX_ICON_QUESTION;
      break;
    case PLAIN_ICON_EXCLAMATION:
      kit_code = BOX_ICON_WARNING;
      break;
    case PLAIN_ICON_INFORMATION:
      kit_code = BOX_ICON_INFORMATION;
      break;
    default: break;
  }
  transcript_add("message", title, text, kit_code);
  if (script_active()) return scripted_reply("plain_message_box");
  return run_box(title, text, kit_icon(kit_code), kit_buttons(buttons));
}

int open_file_dialog(std::string_view title, std::string_view filter,
                     std::string_view default_extension, std::string& path) {
  return file_dialog(false, title, filter, default_extension, path);
}

int save_file_dialog(std::string_view title, std::string_view filter,
                     std::string_view default_extension, std::string& path) {
  return file_dialog(true, title, filter, default_extension, path);
}

}  // namespace varnok
