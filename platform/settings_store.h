// The per-user settings store, in place of a registry: keys such as
// "Varnok/units" hold named text and integer values. Two backends: an INI
// file (the default) and an in-memory store for tests.
//
// The INI file is "varnok.ini" in the folder named by the environment
// variable VARNOK_CONFIG_DIR or, without it, in "Varnok" under the user's
// configuration folder. Keys exist on their own (a key may hold no values);
// setting a value creates its key and the keys above it. An empty value name
// is the key's unnamed value. Integers are kept as decimal text: reading an
// integer fails unless the whole text is one.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Selects a fresh, empty in-memory store.
void use_memory_settings();
// Selects the INI file, located anew from the environment. A file there
// that is no plain file (a pipe, a device, a folder, a link to one) or is
// far larger than settings ever are (kMaxSettingsBytes) is moved aside
// unread, and the store starts from nothing; the notice says so.
void use_ini_settings();
inline constexpr long long kMaxSettingsBytes = 1024 * 1024;
// What the last use_ini_settings set aside, one sentence naming the file;
// empty when nothing was. Taking it empties it.
std::string take_settings_notice();
// The INI file's path ("" while the memory store is selected).
std::string settings_file_path();

bool settings_key_exists(std::string_view key);
// Creates the key and the keys above it; true when it exists afterwards.
bool settings_create_key(std::string_view key);
// Removes the key with its values and the keys below it.
bool settings_remove_key(std::string_view key);

bool settings_value_exists(std::string_view key, std::string_view name);
// False, leaving `value` unchanged, when the value is missing.
bool settings_get_text(std::string_view key, std::string_view name, std::string& value);
bool settings_set_text(std::string_view key, std::string_view name, std::string_view value);
bool settings_get_int(std::string_view key, std::string_view name, int& value);
bool settings_set_int(std::string_view key, std::string_view name, int value);
bool settings_remove_value(std::string_view key, std::string_view name);
// Writes pending changes to the file; true when the store is in a good state.
bool settings_flush();

}  // namespace varnok
