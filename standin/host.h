// The stand-in host: it loads the plug-in, hands it the interface record,
// keeps what it registers, creates and drives its filters, and holds the
// documents they work on. It also records what the plug-in did (console
// lines, progress, commands, redraws, change notices, registrations, host
// calls with unusable handles) and offers fault switches for tests.
//
// One host serves a process at a time: the interface tables reach the host
// that was created last and is still alive.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostsdk/host_interface.h"
#include "standin/scene.h"

class Filename;

namespace standin {

// Faults a test can switch on.
struct Faults {
  // Allocation kinds that fail, with the attempt that fails (counted from 1
  // per kind); 0 makes every attempt fail. Kinds: "memory" (framework
  // memory), "string", "filename", "container", "object", "tag",
  // "material", "track", "key", "list", "uvw", "copy", "resources"; "object",
  // "tag" and "material" also as "object:<type>" and so on.
  std::map<std::string, int> allocations;
  // Allocation kinds (named as above) with a limit n: the first n attempts
  // are served, every later one fails, as a host that has run out of room
  // for that kind.
  std::map<std::string, int> limits;
  // Modelling commands that report failure.
  std::set<Int32> commands;
  // The joints-and-weights library is absent.
  bool jointLibraryAbsent = false;
  // Plug-in ids whose registration fails.
  std::set<Int32> registrations;
};

// Parses "kind" or "kind@n" into faults.allocations; false when malformed.
bool AddAllocationFault(Faults& faults, const std::string& text);

struct RedrawRecord {
  Int32 flags;
  DocumentTime time;
};

struct CommandRecord {
  Int32 command;
  Int32 objectType;
  std::u16string objectName;
  ValueMap settings;
  bool succeeded;
};

struct RegistrationRecord {
  Int32 kind;
  Int32 id;
  std::u16string name;
  std::string description;
  bool succeeded;
};

struct HandlerCall {
  void* arguments[4];
};

struct Records {
  std::vector<std::u16string> console;
  std::vector<Int32> progress;
  std::vector<Int32> events;  // change notices with their flags
  std::vector<RedrawRecord> redraws;
  std::vector<CommandRecord> commands;
  std::vector<RegistrationRecord> registrations;
  std::vector<HandlerCall> handlerCalls;  // calls of the host's own plain handler
  std::vector<std::string> misuse;        // host calls with unusable arguments
};

// One option of a filter's description.
struct OptionDescription {
  Int32 id = 0;
  std::string name;
  std::string type;
  std::string label;
};

struct Description {
  std::string name;
  std::string title;
  std::vector<OptionDescription> options;
};

struct ResourceHandle : Handle {
  ResourceHandle() : Handle(Kind::Resource) {}
  std::u16string directory;
  std::map<Int32, std::u16string> strings;
  std::map<std::string, Description> descriptions;
};

// Reads the string resources of the folder "res" of a directory. False (with
// a message) when they cannot be read.
bool ReadResources(const std::u16string& directory, ResourceHandle& out, std::string* error);
// The description of that name in the resources (read on first use), or null
// (with a message).
const Description* FindDescription(ResourceHandle& resources, const std::string& name, std::string* error);

struct Plugin;

struct RegisteredFilter {
  Int32 kind = 0;
  Int32 id = 0;
  std::u16string name;
  Int32 info = 0;
  NodeData* (*allocate)() = nullptr;
  std::string descriptionName;
  Description description;
  std::string suffix;
  Plugin* plugin = nullptr;
};

// A filter object the host made through a registration, with its node.
struct FilterInstance {
  const RegisteredFilter* filter = nullptr;
  NodeData* data = nullptr;
  Node* node = nullptr;
};

// A loaded plug-in library.
struct Plugin {
  std::u16string path;
  void* library = nullptr;  // null for a plug-in linked into the host program
  PluginMainFunction entry = nullptr;
  FrameworkModuleRecord* module = nullptr;  // current-API builds only
  FileNameHandle* pathName = nullptr;
  ResourceHandle* resources = nullptr;  // the last resources the plug-in loaded
  int loads = 0;                        // action 1 calls answered 1, less action 3 calls
  std::vector<std::unique_ptr<FilterInstance>> filters;
};

// What the host counts as still held by the plug-in.
struct LiveCounts {
  int memoryBlocks = 0;
  int strings = 0;
  int fileNames = 0;
  int freeContainers = 0;
  int lists = 0;
  int resources = 0;
  int orphanNodes = 0;  // objects, tags, materials and tracks in no document
  bool operator==(const LiveCounts&) const = default;
};

class Host {
 public:
  explicit Host(Int32 apiVersion = 21000);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host the interface tables reach, or null.
  static Host* Current();

  HostInterfaceRecord* record() { return &record_; }
  const FrameworkTable* framework() const { return &framework_; }
  Arena& arena() { return arena_; }
  Faults& faults() { return faults_; }
  Records& records() { return records_; }
  // Show console lines and progress on the terminal (standard error).
  void SetTerminal(bool on) { terminal_ = on; }

  // ---- plug-ins ----
  // Opens a plug-in library and checks its module declaration; the framework
  // tables are put into the declaration of a current-API build. Null (with a
  // message) on failure.
  Plugin* OpenPlugin(const std::u16string& path, std::string* error);
  // The same for a plug-in linked into the host program.
  Plugin* AttachPlugin(const std::u16string& path, PluginMainFunction entry, FrameworkModuleRecord* module,
                       std::string* error);
  // c4d_main of a plug-in with the host's arguments for the action: load
  // (record, path), start, end, message (id, data).
  Int32 Load(Plugin& plugin);
  Int32 Start(Plugin& plugin);
  Int32 End(Plugin& plugin);
  Int32 Message(Plugin& plugin, Int32 id, void* data);
  // The host's start-up order: load, message 1, start, message 1002 with
  // arguments. False (with a message) when the load is refused or the start
  // fails.
  bool StartUp(Plugin& plugin, const std::vector<std::string>& arguments, std::string* error);
  // Releases the plug-in's filter objects, ends it and closes its library.
  void ShutDown(Plugin& plugin);

  // ---- filters ----
  const std::vector<std::unique_ptr<RegisteredFilter>>& filters() const { return filters_; }
  const RegisteredFilter* FindFilter(Int32 kind, Int32 id = 0) const;
  // A filter object through the registration's allocation callback, with a
  // node that has a settings container (or none), after Init. Null when the
  // callback gives none.
  FilterInstance* CreateFilter(const RegisteredFilter& filter, bool withSettings = true);
  void DestroyFilter(FilterInstance* instance);
  bool Identify(FilterInstance& instance, const std::u16string& path, const std::string& probe);
  Int32 Load(FilterInstance& instance, const std::u16string& path, Node* doc, Int32 flags);
  Int32 Save(FilterInstance& instance, const std::u16string& path, Node* doc, Int32 flags);

  // ---- documents and host values ----
  Node* NewDocument();
  // The document the host's redraws evaluate (set while a filter runs).
  void SetActiveDocument(Node* doc) { activeDocument_ = doc; }
  Node* activeDocument() const { return activeDocument_; }
  FileNameHandle* MakeFileName(const std::u16string& path);
  StringHandle* MakeString(const std::u16string& text);
  LiveCounts Live() const;

  // ---- used by the interface tables ----
  // True when an allocation of kind (and of kind:type when type is given)
  // is to fail now.
  bool FailAllocation(const std::string& kind, Int32 type = 0);
  // Attempts of an allocation kind since the host was made or the count was
  // last reset (the n of a fault counts from there); for sweeps over every
  // attempt of a kind.
  int AllocationAttempts(const std::string& kind) const;
  void ResetAllocationAttempts() { allocationAttempts_.clear(); }
  void Misuse(const std::string& what);
  void ShowProgress(Int32 percent);
  void ShowConsoleLine(const std::u16string& line);
  bool Register(const PluginRegistration& registration);
  ResourceHandle* LoadResources(const std::u16string& directory);
  std::unordered_map<void*, size_t>& memoryBlocks() { return memoryBlocks_; }
  // The plug-in whose c4d_main is running, or null.
  Plugin* currentPlugin() const { return currentPlugin_; }

 private:
  Int32 CallMain(Plugin& plugin, Int32 action, void* p1, void* p2, void* p3);
  // Calls a filter operation with the path as the host's file name and doc as
  // the active document.
  Int32 CallFilter(const std::u16string& path, Node* doc, const std::function<Int32(const Filename&)>& call);
  bool CheckModule(const FrameworkModuleRecord& module, std::string* error);

  HostInterfaceRecord record_{};
  FrameworkTable framework_{};
  Arena arena_;
  Faults faults_;
  Records records_;
  std::map<std::string, int> allocationAttempts_;
  std::unordered_map<void*, size_t> memoryBlocks_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::unique_ptr<RegisteredFilter>> filters_;
  Node* activeDocument_ = nullptr;
  Plugin* currentPlugin_ = nullptr;
  bool terminal_ = false;
  bool progressShown_ = false;
  Host* previous_ = nullptr;
};

// The interface tables (tables.cpp).
void FillInterfaceRecord(HostInterfaceRecord& record, FrameworkTable& framework);

}  // namespace standin
