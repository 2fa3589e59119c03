// Declares the plug-in as a module of the host's framework. The record is
// zero until the library's static initialisation fills it; the host reads it
// after loading the library and before the first call of c4d_main, and puts
// its framework tables into it. At unload the two dependency entries are
// cleared. This declaration is the only thing of the plug-in that is
// constructed at load and destroyed at unload.
#include "host/current/module_declaration.h"

FrameworkModuleRecord g_maxon{};

namespace {

constexpr const char* kModuleId = "net.quillbridge.tvxfilters";

constexpr FrameworkUnit kUnits[2] = {
    {"quillbridge", kFrameworkUnitPrimary},
    {"register", kFrameworkUnitGenerated},
};
constexpr const FrameworkUnit* kDeclarations[1] = {&kUnits[1]};

FrameworkDependency g_dependencies[2];

struct ModuleDeclaration {
  ModuleDeclaration() {
    g_maxon.moduleId = kModuleId;
    g_maxon.units = kUnits;
    g_maxon.unitCount = 2;
    g_maxon.declarations = kDeclarations;
    g_maxon.declarationCount = 1;
    g_dependencies[0] = {kFrameworkModuleClassicApi, FrameworkIdentifierValue(kFrameworkModuleClassicApi), false};
    g_dependencies[1] = {kFrameworkModuleCore, FrameworkIdentifierValue(kFrameworkModuleCore), false};
    g_maxon.dependencies = g_dependencies;
    g_maxon.dependencyCount = 2;
    g_maxon.magic = kFrameworkModuleMagic;
  }
  ~ModuleDeclaration() {
    for (FrameworkDependency& dependency : g_dependencies) {
      if (dependency.ownsIdentifier) delete[] dependency.identifier;
      dependency = FrameworkDependency{};
    }
  }
};

ModuleDeclaration g_declaration;

}  // namespace
