// The registry key of the current user in the system's own registry (HKEY_CURRENT_USER). Values
// set on an open key are written together when it is closed; until then queries see them.
#include "platform/registry_store.h"
#include "platform/windows/win32.h"
#include <algorithm>
#include <cstring>

namespace qm::platform {
namespace {

bool hasLineBreak(const char* s)
{
    return std::strpbrk(s, "\r\n") != nullptr;
}

// The value as the registry holds it: a string up to its terminator, anything else as its bytes
// with the system's own type number (a DWORD is 4 bytes). None when there is no such value.
RegistryType readValue(const std::string& subkey, const char* name, std::string& bytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return RegistryType::None;
    RegistryType result = RegistryType::None;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        bytes.assign(size_t(size) + 1, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
            ERROR_SUCCESS) {
            bytes.resize(std::min<size_t>(size, bytes.size()));
            // A string stored without its terminator ends at the data's end.
            if (type == REG_SZ) bytes = std::string(bytes.c_str());
            result = type == REG_NONE ? RegistryType::None : RegistryType(type);
        }
    }
    RegCloseKey(key);
    return result;
}

} // namespace

RegistryKey::~RegistryKey()
{
    if (open_) close();
}

// The system keeps the values itself: there is no file.
std::string RegistryKey::filePath(const char*)
{
    return {};
}

bool RegistryKey::open(const char* subkey)
{
    if (open_) close();
    if (!subkey || !*subkey || hasLineBreak(subkey)) return false;
    path_ = subkey;
    entries_.clear();
    dirty_ = false;
    open_ = true;
    return true;
}

// Values set since opening come first. The type is reported, not judged: whoever asks decides
// what a value of another kind or size means.
RegistryResult RegistryKey::query(const char* name, void* data, uint32_t* size, RegistryType* type) const
{
    if (!open_ || !name || !size) return RegistryResult::Failed;
    RegistryType found = RegistryType::None;
    std::string bytes;
    for (const Entry& e : entries_)
        if (e.name == name) {
            found = e.type;
            bytes = e.type == RegistryType::DWord ? std::string(reinterpret_cast<const char*>(&e.number), 4) : e.text;
        }
    if (found == RegistryType::None) found = readValue(path_, name, bytes);
    if (found == RegistryType::None) return RegistryResult::NotFound;
    if (type) *type = found;
    const bool string = found == RegistryType::String;
    const uint32_t needed = uint32_t(bytes.size() + (string ? 1 : 0));
    const uint32_t capacity = *size;
    *size = needed;
    if (!data) return RegistryResult::Ok;
    if (capacity < needed) return RegistryResult::MoreData;
    std::memcpy(data, bytes.c_str(), needed);
    return RegistryResult::Ok;
}

bool RegistryKey::setDWord(const char* name, uint32_t value)
{
    if (!open_ || !name || !*name || hasLineBreak(name)) return false;
    Entry e;
    e.name = name;
    e.type = RegistryType::DWord;
    e.number = value;
    std::erase_if(entries_, [&](const Entry& old) { return old.name == e.name; });
    entries_.push_back(e);
    dirty_ = true;
    return true;
}

bool RegistryKey::setString(const char* name, const char* value)
{
    if (!open_ || !name || !*name || !value || hasLineBreak(name) || hasLineBreak(value)) return false;
    Entry e;
    e.name = name;
    e.type = RegistryType::String;
    e.text = value;
    std::erase_if(entries_, [&](const Entry& old) { return old.name == e.name; });
    entries_.push_back(e);
    dirty_ = true;
    return true;
}

// REG_DWORD and REG_SZ values under the key, made when it does not exist yet.
bool RegistryKey::close()
{
    if (!open_) return false;
    bool ok = true;
    if (dirty_) {
        HKEY key = nullptr;
        ok = RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                             nullptr, &key, nullptr) == ERROR_SUCCESS;
        for (const Entry& e : entries_) {
            if (!ok) break;
            if (e.type == RegistryType::DWord) {
                const DWORD v = e.number;
                ok = RegSetValueExA(key, e.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) ==
                     ERROR_SUCCESS;
            } else {
                ok = RegSetValueExA(key, e.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(e.text.c_str()),
                                    DWORD(e.text.size() + 1)) == ERROR_SUCCESS;
            }
        }
        if (key) RegCloseKey(key);
    }
    open_ = false;
    dirty_ = false;
    entries_.clear();
    return ok;
}

} // namespace qm::platform
