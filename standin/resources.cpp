// Reading a plug-in's resource folder "res": strings.json with the string
// resources, and description/<name>.json with the description of that name,
// read when a registration asks for it.
#include <nlohmann/json.hpp>

#include <string>

#include "standin/files.h"
#include "standin/host.h"
#include "standin/text.h"

namespace standin {

namespace {

using json = nlohmann::json;

// Reads the whole file and parses it. Both a read failure and a parse failure answer false, with a
// message only when error is given.
bool ReadJson(const std::u16string& path, json& out, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (error) *error = "cannot read " + ToUtf8(path);
    return false;
  }
  // The third argument turns parse exceptions off, so malformed text yields a discarded value
  // instead of a throw, which the next check catches.
  out = json::parse(bytes, nullptr, false);
  if (out.is_discarded()) {
    if (error) *error = ToUtf8(path) + " is not valid JSON";
    return false;
  }
  return true;
}

// A name is 1 to 64 ASCII letters, digits, '_' or '-'. Since no '/', '\' or '.' can pass, the name
// joined into the path further down stays a single file name inside description/.
bool IsResourceName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

namespace {

// Builds "<directory>/res/", adding a separator only when the directory lacks one, and stores it
// in out.directory before anything is read. Strings already read stay in out.strings when a later
// entry is refused.
bool ReadStrings(const std::u16string& directory, ResourceHandle& out, std::string* error) {
  std::u16string res = directory;
  if (!res.empty() && res.back() != u'/' && res.back() != u'\\') res += u'/';
  res += u"res/";
  out.directory = res;

  json strings;
  if (!ReadJson(res + u"strings.json", strings, error)) return false;
  if (!strings.is_object() || !strings.contains("strings") || !strings["strings"].is_object()) {
    if (error) *error = ToUtf8(res) + "strings.json has no \"strings\" object";
    return false;
  }
  for (const auto& [key, value] : strings["strings"].items()) {
    // Keys must be 1 to 9 decimal digits, which keeps std::stol inside Int32: the largest,
    // 999999999, is below 2147483647. An empty key, a sign or a space is refused.
    if (!value.is_string() || key.empty() || key.size() > 9 ||
        key.find_first_not_of("0123456789") != std::string::npos) {
      if (error) *error = ToUtf8(res) + "strings.json: \"" + key + "\" is not a string resource";
      return false;
    }
    out.strings[Int32(std::stol(key))] = FromUtf8(value.get<std::string>());
  }
  return true;
}

}  // namespace

// Any exception thrown inside ReadStrings becomes a false answer with the exception's text in
// error.
bool ReadResources(const std::u16string& directory, ResourceHandle& out, std::string* error) {
  try {
    return ReadStrings(directory, out, error);
  } catch (const std::exception& e) {
    if (error) *error = std::string("the string resources are malformed: ") + e.what();
    return false;
  }
}

namespace {

// A name already read is answered from the cache without touching the disk. A failed read is not
// cached, so a later call tries the file again. The file's "description" field must repeat the
// name. An option needs an integer id, while name and label default to empty and type defaults to
// "bool".
const Description* ReadDescription(ResourceHandle& resources, const std::string& name, std::string* error) {
  auto it = resources.descriptions.find(name);
  if (it != resources.descriptions.end()) return &it->second;
  if (!IsResourceName(name)) {
    if (error) *error = "\"" + name + "\" is not a description name";
    return nullptr;
  }
  json j;
  if (!ReadJson(resources.directory + u"description/" + FromUtf8(name) + u".json", j, error)) return nullptr;
  if (!j.is_object() || !j.contains("description") || j["description"] != name || !j.contains("options") ||
      !j["options"].is_array()) {
    if (error) *error = "the description " + name + " has no name or no options";
    return nullptr;
  }
  Description d;
  d.name = name;
  d.title = j.value("title", std::string());
  for (const json& o : j["options"]) {
    if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer()) {
      if (error) *error = "the description " + name + " has an option without an id";
      return nullptr;
    }
    OptionDescription option;
    option.id = o["id"].get<Int32>();
    option.name = o.value("name", std::string());
    option.type = o.value("type", std::string("bool"));
    option.label = o.value("label", std::string());
    d.options.push_back(option);
  }
  // Stores a copy in the cache and returns the address of the stored entry, not of the local.
  return &(resources.descriptions[name] = d);
}

}  // namespace

// Any exception thrown while reading or converting the description becomes a null answer with the
// exception's text in error.
const Description* FindDescription(ResourceHandle& resources, const std::string& name, std::string* error) {
  try {
    return ReadDescription(resources, name, error);
  } catch (const std::exception& e) {
    if (error) *error = "the description " + name + " is malformed: " + e.what();
    return nullptr;
  }
}

}  // namespace standin
