/*
 * Stores named text values under slash-separated keys, either in an INI file through QSettings or
 * in memory. The settings functions normalise the key, refuse reserved names and give the empty
 * name a stored form before they call the current Backend; integers travel as text. The backend
 * sits in one process-wide slot, which is filled with the INI store at first use unless a use_
 * function has filled it before. Before the INI file is opened, an unusable one is moved aside and
 * a notice is left for take_settings_notice.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/safe_write.h"

namespace varnok {
namespace {

// Reserved value names: the key's own marker and its unnamed value.
constexpr const char* kKeyMarker = "(key)";
constexpr const char* kUnnamed = "(default)";

// "Varnok\units/" and "Varnok/units" name the same key.
std::string normal_key(std::string_view key) {
  // Leading, doubled and trailing separators are dropped, so "\a//b/" becomes "a/b". A key made of
  // separators alone becomes empty, which the settings functions refuse.
  std::string out;
  for (char c : key) {
    if (c == '\\') c = '/';
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// A separator in a name would change the key it belongs to: in the INI store, name "b/c" under key
// "a" is the same entry as name "c" under "a/b". The two reserved names are refused so that a
// caller cannot read or overwrite a marker, or reach the unnamed value except by the empty name.
bool valid_name(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name != kKeyMarker && name != kUnnamed;
}

std::string stored_name(std::string_view name) {
  return name.empty() ? std::string(kUnnamed) : std::string(name);
}

// The key and every key above it.
std::vector<std::string> key_chain(const std::string& key) {
  // "a/b/c" gives "a", "a/b", "a/b/c", parents first. The key must be normalised: a leading slash
  // would put an empty key into the chain.
  std::vector<std::string> chain;
  for (std::size_t i = key.find('/'); i != std::string::npos; i = key.find('/', i + 1))
    chain.push_back(key.substr(0, i));
  chain.push_back(key);
  return chain;
}

// The backends check nothing themselves: keys must arrive normalised and not empty, and names
// already passed through valid_name and stored_name. Setting a value also creates its key and the
// keys above it, while removing a value leaves the key in place.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool key_exists(const std::string& key) = 0;
  virtual bool create_key(const std::string& key) = 0;
  virtual bool remove_key(const std::string& key) = 0;
  virtual bool get(const std::string& key, const std::string& name, std::string& value) = 0;
  virtual bool set(const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual bool remove_value(const std::string& key, const std::string& name) = 0;
  virtual bool flush() = 0;
  virtual std::string path() const = 0;
};

class MemoryBackend final : public Backend {
 public:
  bool key_exists(const std::string& key) override { return keys_.count(key) > 0; }
  bool create_key(const std::string& key) override {
    for (const std::string& k : key_chain(key)) keys_.insert(k);
    return true;
  }
  bool remove_key(const std::string& key) override {
    // The slash keeps siblings apart: removing "a/b" takes "a/b/c" with it but leaves "a/bc".
    const std::string below = key + "/";
    for (auto it = keys_.begin(); it != keys_.end();)
      it = (*it == key || it->rfind(below, 0) == 0) ? keys_.erase(it) : std::next(it);
    for (auto it = values_.begin(); it != values_.end();)
      it = (it->first.first == key || it->first.first.rfind(below, 0) == 0) ? values_.erase(it)
                                                                            : std::next(it);
    return true;
  }
  bool get(const std::string& key, const std::string& name, std::string& value) override {
    auto it = values_.find({key, name});
    if (it == values_.end()) return false;
    value = it->second;
    return true;
  }
  bool set(const std::string& key, const std::string& name, const std::string& value) override {
    create_key(key);
    values_[{key, name}] = value;
    return true;
  }
  bool remove_value(const std::string& key, const std::string& name) override {
    return values_.erase({key, name}) > 0;
  }
  bool flush() override { return true; }
  std::string path() const override { return {}; }

 private:
  std::set<std::string> keys_;
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

QString qkey(const std::string& key, const std::string& name) {
  return QString::fromStdString(key + "/" + name);
}

// An INI file holds only values, so a key without any would leave no trace; a marker entry under
// each created key stands for it. Every change is flushed at once, and its result tells whether
// the store reported an error.
class IniBackend final : public Backend {
 public:
  explicit IniBackend(const QString& file) : file_(file), ini_(file, QSettings::IniFormat) {}

  bool key_exists(const std::string& key) override {
    if (ini_.contains(qkey(key, kKeyMarker))) return true;
    // Finds keys that have values but no marker, such as ones typed into the file by hand. allKeys
    // also lists entries of deeper groups, so "a" exists when only "a/b/x" does. The group must be
    // ended before returning, or its prefix would apply to later calls.
    ini_.beginGroup(QString::fromStdString(key));
    const bool any = !ini_.allKeys().isEmpty();
    ini_.endGroup();
    return any;
  }
  bool create_key(const std::string& key) override {
    for (const std::string& k : key_chain(key))
      if (!ini_.contains(qkey(k, kKeyMarker))) ini_.setValue(qkey(k, kKeyMarker), QString());
    return flush();
  }
  bool remove_key(const std::string& key) override {
    // Removes the entries below the key as well. QSettings takes an empty name to mean everything
    // in the current group, so the callers' check for an empty key matters here.
    ini_.remove(QString::fromStdString(key));
    return flush();
  }
  bool get(const std::string& key, const std::string& name, std::string& value) override {
    const QString k = qkey(key, name);
    // Tells a missing value from one stored as empty text, which value() followed by toString()
    // would not.
    if (!ini_.contains(k)) return false;
    const QVariant v = ini_.value(k);
    // A hand-edited value with commas reads back as a list.
    value = (v.typeId() == QMetaType::QStringList ? v.toStringList().join(", ") : v.toString())
                .toStdString();
    return true;
  }
  bool set(const std::string& key, const std::string& name, const std::string& value) override {
    // The marker step of create_key without its flush, so that markers and value go out in a
    // single one.
    for (const std::string& k : key_chain(key))
      if (!ini_.contains(qkey(k, kKeyMarker))) ini_.setValue(qkey(k, kKeyMarker), QString());
    ini_.setValue(qkey(key, name), QString::fromStdString(value));
    return flush();
  }
  bool remove_value(const std::string& key, const std::string& name) override {
    const QString k = qkey(key, name);
    if (!ini_.contains(k)) return false;
    ini_.remove(k);
    return flush();
  }
  bool flush() override {
    ini_.sync();
    return ini_.status() == QSettings::NoError;
  }
  std::string path() const override { return file_.toStdString(); }

 private:
  QString file_;
  QSettings ini_;
};

QString ini_folder() {
  const char* env = std::getenv("VARNOK_CONFIG_DIR");
  // The variable's folder is used as it stands, with no "/Varnok" added: /tmp/t gives
  // /tmp/t/varnok.ini. It is read again at each use_ini_settings call.
  if (env && *env) return QString::fromLocal8Bit(env);
  return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/Varnok";
}

std::unique_ptr<Backend>& backend_slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

// use_ini_settings leaves the slot filled on both of its paths, so the dereference holds. The
// reference ends with the next use_ call, so it should not be kept.
Backend& backend() {
  auto& slot = backend_slot();
  if (!slot) use_ini_settings();
  return *slot;
}


std::string settings_notice;

// Why the settings file cannot be read as one: QSettings would wait on a
// pipe for ever, and reads and writes the whole file at every change.
std::string unusable_settings_file(const std::filesystem::path& file) {
  std::error_code ec;
  const auto named = std::filesystem::symlink_status(file, ec);
  // A missing file is no obstacle: the empty answer lets QSettings start a new one. symlink_status
  // looks at the name itself, so a link whose target is gone still counts as present and is
  // examined further.
  if (ec || !std::filesystem::exists(named)) return {};
  // The kind comes before the size, because file_size is only dependable for a regular file. A
  // file of exactly the limit is accepted.
  if (const std::string what = not_plain_file(file); !what.empty()) return "is " + what;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > static_cast<std::uintmax_t>(kMaxSettingsBytes))
    return "is larger than " + std::to_string(kMaxSettingsBytes / (1024 * 1024)) +
           " MB, far more than settings hold";
  return {};
}

// Moves the name (a link itself, never its target) to a free name beside
// it; empty when it could not be moved.
std::string set_aside(const std::filesystem::path& file) {
  for (int k = 1; k <= 99; ++k) {
    std::filesystem::path kept = file;
    // Tries varnok.ini.unusable, then varnok.ini.unusable-2 and so on up to -99.
    kept += k == 1 ? std::string(".unusable") : ".unusable-" + std::to_string(k);
    std::error_code ec;
    // rename can replace an existing file, so a taken name is skipped to keep earlier copies; a
    // dangling link counts as taken too. The first free name decides: if the rename to it fails,
    // no other is tried.
    if (std::filesystem::exists(std::filesystem::symlink_status(kept, ec))) continue;
    std::filesystem::rename(file, kept, ec);
    return ec ? std::string() : kept.string();
  }
  return {};
}

}  // namespace

// Replaces the current store without carrying its values over.
void use_memory_settings() { backend_slot() = std::make_unique<MemoryBackend>(); }

void use_ini_settings() {
  const QString folder = ini_folder();
  QDir().mkpath(folder);
  backend_slot().reset();  // the old file is written out before the new one is read
  const QString file = folder + "/varnok.ini";
  const std::filesystem::path path = file.toStdString();
  settings_notice.clear();
  // Must come before IniBackend opens the path, and after the reset above, as the old store may
  // still write to this same file. The reason begins with "is" because it continues the sentence
  // of the notice.
  if (const std::string why = unusable_settings_file(path); !why.empty()) {
    const std::string kept = set_aside(path);
    if (kept.empty()) {
      // Left where it is: this run keeps its settings in memory only.
      settings_notice = "The settings file " + path.string() + " " + why +
                        " and cannot be moved aside; the defaults are used and not kept";
      backend_slot() = std::make_unique<MemoryBackend>();
      return;
    }
    settings_notice = "The settings file " + path.string() + " " + why +
                      "; it is kept as " + kept + " and the defaults are used";
  }
  // After a move the name is free, so the store starts empty and reads return false, leaving
  // callers their defaults.
  backend_slot() = std::make_unique<IniBackend>(file);
}

// Hands the notice out once; a second call gets empty text. It does not open the store itself, so
// it has something to tell only after use_ini_settings has run, directly or through the first
// settings call.
std::string take_settings_notice() { return std::exchange(settings_notice, std::string()); }

// Empty for memory settings. Like the other settings calls, it opens the INI store if none is in
// use yet.
std::string settings_file_path() { return backend().path(); }

bool settings_key_exists(std::string_view key) {
  const std::string k = normal_key(key);
  return !k.empty() && backend().key_exists(k);
}

bool settings_create_key(std::string_view key) {
  const std::string k = normal_key(key);
  return !k.empty() && backend().create_key(k);
}

bool settings_remove_key(std::string_view key) {
  const std::string k = normal_key(key);
  return !k.empty() && backend().remove_key(k);
}

bool settings_value_exists(std::string_view key, std::string_view name) {
  std::string ignored;
  return settings_get_text(key, name, ignored);
}

// value is left untouched when false is returned, so a caller can load its default into it
// beforehand.
bool settings_get_text(std::string_view key, std::string_view name, std::string& value) {
  const std::string k = normal_key(key);
  if (k.empty() || !valid_name(name)) return false;
  return backend().get(k, stored_name(name), value);
}

bool settings_set_text(std::string_view key, std::string_view name, std::string_view value) {
  const std::string k = normal_key(key);
  if (k.empty() || !valid_name(name)) return false;
  return backend().set(k, stored_name(name), std::string(value));
}

bool settings_get_int(std::string_view key, std::string_view name, int& value) {
  std::string text;
  if (!settings_get_text(key, name, text)) return false;
  int parsed = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus, so a plus is stepped over here: "+5" reads as 5.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, parsed);
  // The whole text has to be one int: "12x" stops before the end, " 5" does not start with a digit
  // and "99999999999" is out of range. Each returns false with value unchanged.
  if (ec != std::errc() || end != last || first == last) return false;
  value = parsed;
  return true;
}

bool settings_set_int(std::string_view key, std::string_view name, int value) {
  return settings_set_text(key, name, std::to_string(value));
}

bool settings_remove_value(std::string_view key, std::string_view name) {
  const std::string k = normal_key(key);
  if (k.empty() || !valid_name(name)) return false;
  return backend().remove_value(k, stored_name(name));
}

// Memory settings answer true; the INI store syncs with its file and reports its status.
bool settings_flush() { return backend().flush(); }

}  // namespace varnok
