/*
 * Hosts plug-ins. It loads a library and checks its module declaration, then drives the plug-in's
 * main entry through the load, resources, start and command-line messages. The scene loaders and
 * savers the plug-in registers become filters, whose instances the host creates, calls and
 * destroys. Hosts nest: each one is made current on construction, and the previous host is
 * restored on destruction. currentPlugin_ and activeDocument_ are set around each call into
 * plug-in code and restored afterwards. Configured faults make chosen allocation attempts fail.
 */
#include "standin/host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostsdk/node_data.h"
#include "platform/platform.h"
#include "standin/text.h"

namespace standin {

namespace {

// The innermost live Host. Each constructor pushes itself here, and each destructor puts back the
// one that was current before it.
Host* g_current = nullptr;

// Filters see the host's file names as the plug-in's Filename, which holds
// exactly a FilenameRecord.
const Filename& AsFilename(const FilenameRecord& record) { return *reinterpret_cast<const Filename*>(&record); }

template <class T>
T* Out(Handle* h) {
  return reinterpret_cast<T*>(h);
}

void DestroyNodeData(void* block) { static_cast<NodeData*>(block)->~NodeData(); }

}  // namespace

// Accepts "kind" or "kind@n". Without '@', nth stays 0, which FailAllocation treats as failing
// every attempt, while "string@3" fails only the third string attempt. An empty kind is rejected,
// and so is a count that is empty, non-numeric, longer than nine digits or below 1. A later spec
// for the same kind replaces the earlier one.
bool AddAllocationFault(Faults& faults, const std::string& text) {
  const size_t at = text.find('@');
  const std::string kind = text.substr(0, at);
  if (kind.empty()) return false;
  int nth = 0;
  if (at != std::string::npos) {
    const std::string count = text.substr(at + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || count.size() > 9) return false;
    nth = std::atoi(count.c_str());
    if (nth < 1) return false;
  }
  faults.allocations[kind] = nth;
  return true;
}

Host::Host(Int32 apiVersion) {
  FillInterfaceRecord(record_, framework_);
  record_.apiVersion = apiVersion;
  previous_ = g_current;
  g_current = this;
}

// Plug-ins are shut down newest first. Each ShutDown erases its own entry, so the loop ends;
// memory blocks still held are freed afterwards.
Host::~Host() {
  while (!plugins_.empty()) ShutDown(*plugins_.back());
  for (auto& block : memoryBlocks_) std::free(block.first);
  g_current = previous_;
}

Host* Host::Current() { return g_current; }

// ---- faults and records ----------------------------------------------------------

bool Host::FailAllocation(const std::string& kind, Int32 type) {
  bool fail = false;
  // Every attempt is counted under its key before the checks run, so failed attempts are counted
  // too. A fault of 0 fails every attempt, and a fault of n fails only the nth; a limit L fails
  // every attempt after the Lth. With a nonzero type, the attempt is also counted and checked as
  // "kind:type", for example "container:5", and failure under either key fails it.
  const auto attempt = [&](const std::string& key) {
    const int n = ++allocationAttempts_[key];
    auto it = faults_.allocations.find(key);
    if (it != faults_.allocations.end() && (it->second == 0 || it->second == n)) fail = true;
    auto limit = faults_.limits.find(key);
    if (limit != faults_.limits.end() && n > limit->second) fail = true;
  };
  attempt(kind);
  if (type != 0) attempt(kind + ":" + std::to_string(type));
  return fail;
}

int Host::AllocationAttempts(const std::string& kind) const {
  const auto it = allocationAttempts_.find(kind);
  return it == allocationAttempts_.end() ? 0 : it->second;
}

void Host::Misuse(const std::string& what) { records_.misuse.push_back(what); }

// The bar has 20 cells, with one '#' per 5 percent of the value clamped to 0..100, while the
// printed number is unclamped. For example, 47 gives 9 '#' and 11 spaces. The carriage return
// redraws the same line, and at 100 or more the line is ended.
void Host::ShowProgress(Int32 percent) {
  if (!terminal_) return;
  const int shown = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  const int filled = shown / 5;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
               std::string(size_t(20 - filled), ' ').c_str(), percent);
  progressShown_ = true;
  if (percent >= 100) {
    std::fputc('\n', stderr);
    progressShown_ = false;
  }
  std::fflush(stderr);
}

// An open progress bar is ended first so that this line does not overwrite it.
void Host::ShowConsoleLine(const std::u16string& line) {
  if (!terminal_) return;
  if (progressShown_) {
    std::fputc('\n', stderr);
    progressShown_ = false;
  }
  std::fprintf(stderr, "%s\n", Printable(ToUtf8(line)).c_str());
  std::fflush(stderr);
}

// ---- host values ---------------------------------------------------------------

Node* Host::NewDocument() { return standin::NewDocument(arena_); }

FileNameHandle* Host::MakeFileName(const std::u16string& path) {
  FileNameHandle* h = arena_.Make<FileNameHandle>();
  h->path = path;
  return h;
}

StringHandle* Host::MakeString(const std::u16string& text) {
  if (FailAllocation("string")) return nullptr;
  StringHandle* h = arena_.Make<StringHandle>();
  h->text = text;
  return h;
}

// Memory blocks are reported less one per live filter instance. Containers count only when no node
// owns them. Object, tag, material and track nodes count only when they belong to no document.
LiveCounts Host::Live() const {
  LiveCounts counts;
  int filterBlocks = 0;
  for (const auto& plugin : plugins_) filterBlocks += int(plugin->filters.size());
  counts.memoryBlocks = int(memoryBlocks_.size()) - filterBlocks;
  counts.strings = arena_.LiveCount(Kind::String);
  counts.fileNames = arena_.LiveCount(Kind::FileName);
  for (Handle* h : arena_.Live(Kind::Container))
    counts.freeContainers += static_cast<ContainerHandle*>(h)->owner ? 0 : 1;
  counts.lists = arena_.LiveCount(Kind::List);
  counts.resources = arena_.LiveCount(Kind::Resource);
  for (Kind kind : {Kind::Object, Kind::Tag, Kind::Material, Kind::Track}) {
    for (Handle* h : arena_.Live(kind)) counts.orphanNodes += DocumentOf(static_cast<Node*>(h)) ? 0 : 1;
  }
  return counts;
}

// ---- plug-ins -------------------------------------------------------------------

bool Host::CheckModule(const FrameworkModuleRecord& m, std::string* error) {
  // Only one shape passes: a primary unit plus the generated unit "register", and a single
  // declaration pointing at that unit. The dependencies must be exactly the classic-API and core
  // ones, in that order, each carrying the value computed from its identifier. The first mismatch
  // found is reported.
  const auto fail = [&](const std::string& why) {
    if (error) *error = "the module declaration is not valid: " + why;
    return false;
  };
  if (m.magic != kFrameworkModuleMagic) return fail("the module was not declared");
  if (!m.moduleId || std::string(m.moduleId).find('.') == std::string::npos)
    return fail("no reverse-domain module identifier");
  if (m.unitCount != 2 || !m.units || m.units[0].flags != kFrameworkUnitPrimary || !m.units[1].name ||
      std::string(m.units[1].name) != "register" || m.units[1].flags != kFrameworkUnitGenerated)
    return fail("the units are not a primary unit and the unit \"register\"");
  if (m.declarationCount != 1 || !m.declarations || m.declarations[0] != &m.units[1])
    return fail("no declaration of the unit \"register\"");
  const char* const expected[2] = {kFrameworkModuleClassicApi, kFrameworkModuleCore};
  if (m.dependencyCount != 2 || !m.dependencies) return fail("not exactly two dependencies");
  for (int i = 0; i < 2; ++i) {
    const FrameworkDependency& d = m.dependencies[i];
    if (!d.identifier || std::string(d.identifier) != expected[i])
      return fail(std::string("dependency ") + std::to_string(i) + " is not " + expected[i]);
    if (d.value != FrameworkIdentifierValue(d.identifier))
      return fail(std::string("the identifier value of ") + expected[i] + " is wrong");
  }
  return true;
}

// c4d_main is required and g_maxon is optional. If attaching does not succeed, the library is
// closed again; otherwise the plug-in keeps it for ShutDown to close.
Plugin* Host::OpenPlugin(const std::u16string& path, std::string* error) {
  void* library = plat::OpenLibrary(path.c_str());
  if (!library) {
    if (error) *error = "cannot load " + ToUtf8(path) + ": " + plat::LibraryError();
    return nullptr;
  }
  auto entry = reinterpret_cast<PluginMainFunction>(plat::FindSymbol(library, "c4d_main"));
  auto* module = static_cast<FrameworkModuleRecord*>(plat::FindSymbol(library, "g_maxon"));
  Plugin* plugin = entry ? AttachPlugin(path, entry, module, error) : nullptr;
  if (!entry && error) *error = ToUtf8(path) + " exports no c4d_main";
  if (!plugin) {
    plat::CloseLibrary(library);
    return nullptr;
  }
  plugin->library = library;
  return plugin;
}

// The module is checked before anything is recorded, then pointed at this host's framework;
// ShutDown clears that pointer. plugins_ owns the Plugin until ShutDown erases it.
Plugin* Host::AttachPlugin(const std::u16string& path, PluginMainFunction entry, FrameworkModuleRecord* module,
                           std::string* error) {
  if (module) {
    if (!CheckModule(*module, error)) return nullptr;
    module->framework = &framework_;
  }
  auto plugin = std::make_unique<Plugin>();
  plugin->path = path;
  plugin->entry = entry;
  plugin->module = module;
  plugins_.push_back(std::move(plugin));
  return plugins_.back().get();
}

// Saving and restoring currentPlugin_ makes host calls made from inside plug-in code, such as
// Register or LoadResources, apply to this plug-in, even when calls nest.
Int32 Host::CallMain(Plugin& plugin, Int32 action, void* p1, void* p2, void* p3) {
  Plugin* previous = currentPlugin_;
  currentPlugin_ = &plugin;
  const Int32 answer = plugin.entry(action, p1, p2, p3);
  currentPlugin_ = previous;
  return answer;
}

// Action 1 passes the interface record and the plug-in's own path. An answer of 1 counts a load,
// which End later balances.
Int32 Host::Load(Plugin& plugin) {
  FileNameHandle* path = MakeFileName(plugin.path);
  FilenameRecord name{Out<HostFileName>(path)};
  const Int32 answer = CallMain(plugin, 1, &record_, nullptr, &name);
  if (--path->references <= 0) arena_.Release(path);
  if (answer == 1) ++plugin.loads;
  return answer;
}

Int32 Host::Start(Plugin& plugin) { return CallMain(plugin, 2, nullptr, nullptr, nullptr); }

Int32 Host::End(Plugin& plugin) {
  if (plugin.loads > 0) --plugin.loads;
  return CallMain(plugin, 3, nullptr, nullptr, nullptr);
}

Int32 Host::Message(Plugin& plugin, Int32 id, void* data) {
  return CallMain(plugin, 6, reinterpret_cast<void*>(intptr_t(id)), data, nullptr);
}

// The order is load, resources message, start, then command-line arguments. A failed resource load
// is only shown on the console. A refused load or a failed start returns false, and the plug-in
// stays attached.
bool Host::StartUp(Plugin& plugin, const std::vector<std::string>& arguments, std::string* error) {
  const Int32 loaded = Load(plugin);
  if (loaded != 1) {
    if (error)
      *error = "the plug-in refused the host (API version " + std::to_string(record_.apiVersion) + "): load answered " +
               std::to_string(loaded);
    return false;
  }
  if (Message(plugin, PLUGINMSG_LOAD_RESOURCES, nullptr) != 1) {
    ShowConsoleLine(u"the plug-in could not load its resources");
  }
  if (Start(plugin) != 1) {
    if (error) *error = "the plug-in failed to start (its registration failed)";
    return false;
  }
  std::vector<const char*> pointers;
  for (const std::string& a : arguments) pointers.push_back(a.c_str());
  CommandLineArguments args{Int32(pointers.size()), pointers.empty() ? nullptr : pointers.data()};
  Message(plugin, PLUGINMSG_COMMANDLINE_ARGUMENTS, &args);
  return true;
}

// Destroys the plug-in's filter instances, then drops its registered filters, scanning backwards
// so that erasing keeps the lower indices valid. It sends End until all loads are balanced, then
// detaches the module, closes the library and erases the Plugin.
void Host::ShutDown(Plugin& plugin) {
  while (!plugin.filters.empty()) DestroyFilter(plugin.filters.back().get());
  for (size_t i = filters_.size(); i-- > 0;)
    if (filters_[i]->plugin == &plugin) filters_.erase(filters_.begin() + std::ptrdiff_t(i));
  while (plugin.loads > 0) End(plugin);
  if (plugin.module) plugin.module->framework = nullptr;
  if (plugin.library) plat::CloseLibrary(plugin.library);
  for (size_t i = 0; i < plugins_.size(); ++i) {
    if (plugins_[i].get() == &plugin) {
      plugins_.erase(plugins_.begin() + std::ptrdiff_t(i));
      break;
    }
  }
}

// ---- registration and resources ------------------------------------------------------

bool Host::Register(const PluginRegistration& r) {
  RegistrationRecord record{r.kind, r.id, {}, r.description ? r.description : "", false};
  // A name that is not a live string is recorded as misuse and left empty, but this alone does not
  // fail the registration.
  StringHandle* name = arena_.Get<StringHandle>(r.name, Kind::String);
  if (r.name && !name) Misuse("RegisterPlugin: the name is not a live string");
  if (name) record.name = name->text;

  // Success requires a loader or saver with an allocator and a description name, and an id that is
  // neither faulted nor already taken by any filter. Savers also need a non-empty suffix, and the
  // description must be found in the current plug-in's live resources.
  bool ok = r.allocate && r.description && (r.kind == PLUGINTYPE_SCENELOADER || r.kind == PLUGINTYPE_SCENESAVER) &&
            faults_.registrations.count(r.id) == 0 && !FindFilter(0, r.id);
  if (ok && r.kind == PLUGINTYPE_SCENESAVER) ok = r.suffix && *r.suffix;
  const Description* description = nullptr;
  if (ok) {
    ResourceHandle* resources = currentPlugin_ ? currentPlugin_->resources : nullptr;
    std::string error = "the plug-in has no resources";
    if (resources && resources->alive) description = FindDescription(*resources, r.description, &error);
    if (!description) ShowConsoleLine(FromUtf8("description " + std::string(r.description) + ": " + error));
    ok = description != nullptr;
  }
  if (ok) {
    auto filter = std::make_unique<RegisteredFilter>();
    filter->kind = r.kind;
    filter->id = r.id;
    filter->name = record.name;
    filter->info = r.info;
    filter->allocate = r.allocate;
    filter->descriptionName = r.description;
    filter->description = *description;
    filter->suffix = r.suffix ? r.suffix : "";
    filter->plugin = currentPlugin_;
    filters_.push_back(std::move(filter));
  }
  record.succeeded = ok;
  records_.registrations.push_back(record);
  return ok;
}

// Returns null on a "resources" fault or a failed read; a failed read also releases the handle. On
// success the handle goes to the plug-in currently inside CallMain, which is where Register looks
// up descriptions.
ResourceHandle* Host::LoadResources(const std::u16string& directory) {
  if (FailAllocation("resources")) return nullptr;
  ResourceHandle* resources = arena_.Make<ResourceHandle>();
  std::string error;
  if (!ReadResources(directory, *resources, &error)) {
    arena_.Release(resources);
    ShowConsoleLine(FromUtf8(error));
    return nullptr;
  }
  if (currentPlugin_) currentPlugin_->resources = resources;
  return resources;
}

// ---- filters ----------------------------------------------------------------------------

const RegisteredFilter* Host::FindFilter(Int32 kind, Int32 id) const {
  // A zero kind or id matches anything, and the earliest registration wins, so FindFilter(0, id)
  // finds a filter of any kind with that id.
  for (const auto& f : filters_)
    if ((kind == 0 || f->kind == kind) && (id == 0 || f->id == id)) return f.get();
  return nullptr;
}

// The allocator runs with the filter's plug-in as current. Before Init runs, the instance gets a
// node named after the registration, plus an owned settings container when withSettings is set.
// The plug-in's filter list owns the instance.
FilterInstance* Host::CreateFilter(const RegisteredFilter& filter, bool withSettings) {
  Plugin* plugin = filter.plugin;
  if (!plugin) return nullptr;
  Plugin* previous = currentPlugin_;
  currentPlugin_ = plugin;
  NodeData* data = filter.allocate();
  currentPlugin_ = previous;
  if (!data) return nullptr;
  auto instance = std::make_unique<FilterInstance>();
  instance->filter = &filter;
  instance->data = data;
  instance->node = arena_.MakeNode(Kind::FilterNode, filter.id);
  instance->node->name = filter.name;
  if (withSettings) {
    ContainerHandle* settings = arena_.Make<ContainerHandle>();
    settings->owner = instance->node;
    instance->node->data = settings;
  }
  data->Init(Out<GeListNode>(instance->node));
  plugin->filters.push_back(std::move(instance));
  return plugin->filters.back().get();
}

// A null or unknown pointer is ignored. Otherwise the NodeData is freed with its destructor
// through the interface memory record, the node's data and the node are released, and erasing the
// entry destroys the instance.
void Host::DestroyFilter(FilterInstance* instance) {
  if (!instance) return;
  for (const auto& plugin : plugins_) {
    for (size_t i = 0; i < plugin->filters.size(); ++i) {
      if (plugin->filters[i].get() != instance) continue;
      record_.memory->FreeWithDestructor(instance->data, DestroyNodeData);
      arena_.Release(instance->node->data);
      arena_.Release(instance->node);
      plugin->filters.erase(plugin->filters.begin() + std::ptrdiff_t(i));
      return;
    }
  }
}

// Only loaders identify. The probe is copied so the loader gets a writable buffer, and an empty
// probe is passed as null with length 0. Any nonzero answer counts as true.
bool Host::Identify(FilterInstance& instance, const std::u16string& path, const std::string& probe) {
  if (instance.filter->kind != PLUGINTYPE_SCENELOADER) return false;
  std::string bytes = probe;
  auto* loader = static_cast<SceneLoaderData*>(instance.data);
  return CallFilter(path, activeDocument_, [&](const Filename& name) {
           return Int32(loader->Identify(Out<BaseSceneLoader>(instance.node), name,
                                         bytes.empty() ? nullptr : reinterpret_cast<UChar*>(bytes.data()),
                                         Int32(bytes.size())));
         }) != 0;
}

// Every filter call goes through here. It makes a file-name handle for path and makes doc the
// active document, restoring the previous one afterwards. The handle is released once it is
// unreferenced, and any progress bar left open is finished at 100.
Int32 Host::CallFilter(const std::u16string& path, Node* doc, const std::function<Int32(const Filename&)>& call) {
  FileNameHandle* name = MakeFileName(path);
  const FilenameRecord record{Out<HostFileName>(name)};
  Node* previous = activeDocument_;
  activeDocument_ = doc;
  const Int32 answer = call(AsFilename(record));
  activeDocument_ = previous;
  if (--name->references <= 0) arena_.Release(name);
  if (progressShown_) ShowProgress(100);
  return answer;
}

// A filter that is not a loader gets FILEERROR_OPEN without being called; Save does the same for
// filters that are not savers.
Int32 Host::Load(FilterInstance& instance, const std::u16string& path, Node* doc, Int32 flags) {
  if (instance.filter->kind != PLUGINTYPE_SCENELOADER) return FILEERROR_OPEN;
  auto* loader = static_cast<SceneLoaderData*>(instance.data);
  return CallFilter(path, doc, [&](const Filename& name) {
    return loader->Load(Out<BaseSceneLoader>(instance.node), name, Out<BaseDocument>(doc), flags, nullptr, nullptr);
  });
}

Int32 Host::Save(FilterInstance& instance, const std::u16string& path, Node* doc, Int32 flags) {
  if (instance.filter->kind != PLUGINTYPE_SCENESAVER) return FILEERROR_OPEN;
  auto* saver = static_cast<SceneSaverData*>(instance.data);
  return CallFilter(path, doc, [&](const Filename& name) {
    return saver->Save(Out<BaseSceneSaver>(instance.node), name, Out<BaseDocument>(doc), flags);
  });
}

}  // namespace standin
