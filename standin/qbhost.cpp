// qbhost: the stand-in host on the command line. It loads a plug-in build,
// lists its filters, imports a scene file into a new document (shown as an
// outline, written as JSON on request) and exports a document given as JSON
// to a scene file (told by what the project's reader reads back from it).
//
// Exit status: 0 on success, 1 when a filter reports an error or no filter
// takes the file, 2 for a usage error or a plug-in that does not load.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "standin/document_json.h"
#include "standin/files.h"
#include "standin/host.h"
#include "standin/outline.h"
#include "standin/scene_summary.h"
#include "standin/text.h"

using namespace standin;

namespace {

struct Settings {
  std::string plugin;
  Int32 apiVersion = 21000;
  std::vector<std::string> failAllocations;
  std::vector<Int32> failCommands;
  std::vector<Int32> failRegistrations;
  bool noJointLibrary = false;
  std::vector<std::string> pluginArguments;

  std::string input;
  std::string output;
  std::vector<std::string> options;
  bool noSettings = false;
};

int Error(int status, const std::string& message) {
  std::fprintf(stderr, "qbhost: %s\n", message.c_str());
  return status;
}

std::string FileErrorName(Int32 code) {
  switch (code) {
    case FILEERROR_NONE:
      return "NONE (0)";
    case FILEERROR_OPEN:
      return "OPEN (-1)";
    case FILEERROR_READ:
      return "READ (-3)";
    case FILEERROR_WRITE:
      return "WRITE (-4)";
    default:
      return std::to_string(code);
  }
}

// Sets "name=value" options (name or id; on/off, true/false, yes/no, 1/0) in
// the filter node's settings.
bool ApplyOptions(const FilterInstance& filter, const std::vector<std::string>& options, std::string* error) {
  for (const std::string& option : options) {
    const size_t eq = option.find('=');
    const std::string name = option.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string("on") : option.substr(eq + 1);
    const OptionDescription* found = nullptr;
    for (const OptionDescription& d : filter.filter->description.options)
      if (d.name == name || std::to_string(d.id) == name) found = &d;
    if (!found) {
      *error = "the " + filter.filter->description.name + " filter has no option \"" + name + "\"";
      return false;
    }
    bool on;
    if (value == "on" || value == "true" || value == "yes" || value == "1") {
      on = true;
    } else if (value == "off" || value == "false" || value == "no" || value == "0") {
      on = false;
    } else {
      *error = "option " + name + ": \"" + value + "\" is not on or off";
      return false;
    }
    if (!filter.node->data) {
      *error = "option " + name + ": the filter node has no settings";
      return false;
    }
    Value v;
    v.type = DTYPE_BOOL;
    v.integer = on ? 1 : 0;
    filter.node->data->values[found->id] = v;
  }
  return true;
}

int List(Host& host) {
  for (const auto& filter : host.filters()) {
    const bool loader = filter->kind == PLUGINTYPE_SCENELOADER;
    std::printf("%s %d \"%s\" (description %s%s%s)\n", loader ? "loader" : "saver", filter->id,
                ToUtf8(filter->name).c_str(), filter->descriptionName.c_str(), loader ? "" : ", suffix ",
                loader ? "" : filter->suffix.c_str());
    FilterInstance* instance = host.CreateFilter(*filter);
    for (const OptionDescription& option : filter->description.options) {
      std::string preset = "-";
      if (instance && instance->node->data) {
        auto it = instance->node->data->values.find(option.id);
        if (it != instance->node->data->values.end()) preset = it->second.integer ? "on" : "off";
      }
      std::printf("  %d %-12s %-5s default %-4s %s\n", option.id, option.name.c_str(), option.type.c_str(),
                  preset.c_str(), option.label.c_str());
    }
    host.DestroyFilter(instance);
  }
  return 0;
}

// The first bytes of a file, as the host hands them to Identify.
bool ReadProbe(const std::u16string& path, std::string& probe) {
  plat::File* f = plat::OpenFile(path.c_str(), plat::OpenMode::Read);
  if (!f) return false;
  probe.resize(1024);
  probe.resize(plat::ReadFile(f, probe.data(), probe.size()));
  plat::CloseFile(f);
  return true;
}

int WriteJson(const std::string& text, const std::string& output) {
  if (output.empty() || output == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (!WriteWholeFile(FromNarrow(output), text)) return Error(2, "cannot write " + output);
  return 0;
}

// A relative path made absolute against the current directory. The reader
// moves into the scene's directory while it loads, so an output path given
// relative to where qbhost started must be fixed first.
std::string AbsolutePath(const std::string& path) {
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
  char16_t current[4096];
  if (absolute || path.empty() || path == "-" || plat::CurrentDirectory(current, 4096) <= 0) return path;
  return ToNarrow(current) + "/" + path;
}

int Import(Host& host, const Settings& s) {
  const std::u16string path = FromNarrow(s.input);
  std::string probe;
  if (!ReadProbe(path, probe)) return Error(1, "cannot open " + s.input);
  FilterInstance* taker = nullptr;
  for (const auto& filter : host.filters()) {
    if (filter->kind != PLUGINTYPE_SCENELOADER) continue;
    FilterInstance* instance = host.CreateFilter(*filter, !s.noSettings);
    if (instance && host.Identify(*instance, path, probe)) {
      taker = instance;
      break;
    }
    host.DestroyFilter(instance);
  }
  if (!taker) return Error(1, "no filter takes " + s.input);
  std::string error;
  if (!ApplyOptions(*taker, s.options, &error)) return Error(2, error);
  Node* doc = host.NewDocument();
  const Int32 answer =
      host.Load(*taker, path, doc, SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED);
  if (answer != FILEERROR_NONE) {
    // The plug-in's reader cannot be asked from here: the same reader,
    // linked into qbhost, reads the file again and names the check that
    // refuses it. When it reads the file, what failed came after the reading
    // or from the host (an import that ran out of memory or budget, an
    // injected fault); the plug-in's debug log names it.
    std::string message = "import of " + s.input + " failed: the filter answered " + FileErrorName(answer);
    const std::string refusal = DescribeRefusal(path);
    message += refusal.empty() ? "; the reader reads the file: the plug-in's debug log (QUILLBRIDGE_DEBUG_LOG) tells "
                                 "what failed"
                               : "; the reader refuses the file: " + refusal;
    return Error(1, message);
  }
  // The JSON of a large scene is many times the size of the scene file: it
  // is written only when asked for, in place of the outline for "-o -".
  if (s.output != "-") {
    const std::string outline = WriteDocumentOutline(doc);
    std::fwrite(outline.data(), 1, outline.size(), stdout);
  }
  return s.output.empty() ? 0 : WriteJson(WriteDocumentJson(doc), s.output);
}

int Export(Host& host, const Settings& s) {
  std::string text, error;
  if (!ReadWholeFile(FromNarrow(s.input), text)) return Error(2, "cannot read " + s.input);
  Node* doc = ReadDocumentJson(host.arena(), text, &error);
  if (!doc) return Error(2, s.input + ": " + error);
  const RegisteredFilter* saver = host.FindFilter(PLUGINTYPE_SCENESAVER);
  if (!saver) return Error(1, "the plug-in registered no scene saver");
  FilterInstance* instance = host.CreateFilter(*saver, !s.noSettings);
  if (!instance) return Error(1, "the scene saver could not be created");
  if (!ApplyOptions(*instance, s.options, &error)) return Error(2, error);
  const Int32 answer = host.Save(*instance, FromNarrow(s.output), doc,
                                 SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED);
  if (answer != FILEERROR_NONE)
    return Error(1, "export to " + s.output + " failed: the filter answered " + FileErrorName(answer));
  std::printf("wrote %s: %s\n", s.output.c_str(), DescribeSceneFile(FromNarrow(s.output)).c_str());
  return 0;
}

// The outline of a document given as JSON, as import shows a new one.
int Outline(Host& host, const Settings& s) {
  std::string text, error;
  if (!ReadWholeFile(FromNarrow(s.input), text)) return Error(2, "cannot read " + s.input);
  Node* doc = ReadDocumentJson(host.arena(), text, &error);
  if (!doc) return Error(2, s.input + ": " + error);
  const std::string outline = WriteDocumentOutline(doc);
  std::fwrite(outline.data(), 1, outline.size(), stdout);
  return 0;
}

int Json(Host& host, const Settings& s) {
  std::string text, error;
  if (!ReadWholeFile(FromNarrow(s.input), text)) return Error(2, "cannot read " + s.input);
  Node* doc = ReadDocumentJson(host.arena(), text, &error);
  if (!doc) return Error(2, s.input + ": " + error);
  return WriteJson(WriteDocumentJson(doc), s.output);
}

// Tells what the plug-in left behind or handed over wrongly.
void ReportPluginHousekeeping(Host& host) {
  for (const std::string& m : host.records().misuse) std::fprintf(stderr, "qbhost: plug-in misuse: %s\n", m.c_str());
  const LiveCounts live = host.Live();
  if (!(live == LiveCounts{}))
    std::fprintf(stderr,
                 "qbhost: the plug-in still holds %d memory blocks, %d strings, %d file names, %d containers, "
                 "%d lists, %d resources, %d objects, tags, materials or tracks outside documents\n",
                 live.memoryBlocks, live.strings, live.fileNames, live.freeContainers, live.lists, live.resources,
                 live.orphanNodes);
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  // Arguments after "--" go to the plug-ins.
  std::vector<std::string> own;
  bool forPlugins = false;
  for (int i = 0; i < argc; ++i) {
    if (!forPlugins && i > 0 && std::string(argv[i]) == "--") {
      forPlugins = true;
      continue;
    }
    (forPlugins ? s.pluginArguments : own).push_back(argv[i]);
  }

  CLI::App app{"qbhost: the stand-in host for the quillbridge plug-in"};
  app.require_subcommand(1);
  char16_t preset[4096];
  if (plat::GetEnvironment("QBHOST_PLUGIN", preset, 4096) > 0) s.plugin = ToNarrow(preset);
  app.add_option("--plugin", s.plugin, "the plug-in library to load (default: $QBHOST_PLUGIN)");
  app.add_option("--api-version", s.apiVersion, "the API version the host reports")->capture_default_str();
  app.add_option("--fail-alloc", s.failAllocations,
                 "make allocations of a kind fail: KIND or KIND@N (only the N-th attempt); kinds: memory, string, "
                 "filename, container, object[:TYPE], tag[:TYPE], material[:TYPE], track, key, list, uvw, copy, "
                 "resources");
  app.add_option("--fail-command", s.failCommands, "make a modelling command (227, 230, 245) fail");
  app.add_option("--fail-registration", s.failRegistrations, "make the registration of a plug-in id fail");
  app.add_flag("--no-joint-library", s.noJointLibrary, "the joints-and-weights library is absent");
  app.footer("Arguments after \"--\" are handed to the plug-ins as the host's command line.");

  CLI::App* list = app.add_subcommand("list", "list the registered filters and their options");
  CLI::App* import = app.add_subcommand("import", "import a scene file into a new document and show its outline");
  import->add_option("scene", s.input, "the scene file")->required();
  import->add_option("-o,--output", s.output,
                     "also write the document as JSON into this file (- : standard output, "
                     "in place of the outline)");
  CLI::App* exportCommand = app.add_subcommand(
      "export", "export a document given as JSON to a scene file and tell what the reader reads back from it");
  exportCommand->add_option("document", s.input, "the document JSON")->required();
  exportCommand->add_option("scene", s.output, "the scene file to write")->required();
  for (CLI::App* command : {import, exportCommand}) {
    command->add_option("--option", s.options, "set an option: NAME=on|off (name or id; see list)");
    command->add_flag("--no-settings", s.noSettings, "give the filter node no settings container");
  }
  CLI::App* json = app.add_subcommand("json", "read a document JSON and write it again");
  json->add_option("document", s.input, "the document JSON")->required();
  json->add_option("-o,--output", s.output, "the JSON file to write (default: standard output)");
  CLI::App* outline = app.add_subcommand("outline", "show the outline of a document given as JSON");
  outline->add_option("document", s.input, "the document JSON")->required();

  std::vector<char*> ownArgv;
  for (std::string& a : own) ownArgv.push_back(a.data());
  try {
    app.parse(int(ownArgv.size()), ownArgv.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  Host host(s.apiVersion);
  host.SetTerminal(true);
  if (json->parsed()) return Json(host, s);
  if (outline->parsed()) return Outline(host, s);
  s.output = AbsolutePath(s.output);

  for (const std::string& fault : s.failAllocations)
    if (!AddAllocationFault(host.faults(), fault)) return Error(2, "--fail-alloc " + fault + ": not KIND or KIND@N");
  for (Int32 c : s.failCommands) host.faults().commands.insert(c);
  for (Int32 id : s.failRegistrations) host.faults().registrations.insert(id);
  host.faults().jointLibraryAbsent = s.noJointLibrary;

  if (s.plugin.empty()) return Error(2, "no plug-in given (--plugin or $QBHOST_PLUGIN)");
  std::string error;
  Plugin* plugin = host.OpenPlugin(FromNarrow(s.plugin), &error);
  if (!plugin) return Error(2, error);
  if (!host.StartUp(*plugin, s.pluginArguments, &error)) {
    Error(2, error);
    host.ShutDown(*plugin);
    return 2;
  }
  int status = 0;
  if (list->parsed()) status = List(host);
  if (import->parsed()) status = Import(host, s);
  if (exportCommand->parsed()) status = Export(host, s);
  host.ShutDown(*plugin);
  ReportPluginHousekeeping(host);
  return status;
}
