// The plug-in linked into the test program with its real reader and
// importer, started by a stand-in host: scenes built by the section-file
// builder are written to a scratch directory and imported through the
// loader's Load into fresh documents, which the tests read back from the
// host's records. Every test ends with the plug-in shut down and checks that
// nothing was left behind or handed over wrongly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/document_json.h"
#include "standin/files.h"
#include "standin/host.h"
#include "standin/text.h"
#include "tests/host/attached_plugin.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

// The import options by id.
enum : Int32 {
  kOptionLights = 2002,
  kOptionMaterials = 2004,
  kOptionUvSet0 = 2005,
  kOptionUvSet1 = 2006,
  kOptionBones = 2007,
  kOptionAnimation = 2008,
  kOptionOptimize = 2010,
};

class ImportFixture : public AttachedPlugin {
 public:
  void SetUp() override {
    AttachedPlugin::SetUp();
    if (HasFatalFailure()) return;
    const standin::RegisteredFilter* filter = host.FindFilter(PLUGINTYPE_SCENELOADER);
    ASSERT_NE(filter, nullptr);
    loader = host.CreateFilter(*filter);
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(dir.ok());
    SetOption(kOptionOptimize, false);
  }

  void SetOption(Int32 id, bool on) {
    standin::Value v;
    v.type = DTYPE_BOOL;
    v.integer = on ? 1 : 0;
    loader->node->data->values[id] = v;
  }

  // Writes the scene into a fresh file of the scratch directory.
  std::u16string WriteScene(const FxScene& scene) {
    const std::u16string path = dir.File(u"scene" + ScratchDir::Number(files++) + u".tvx");
    EXPECT_TRUE(WriteBytes(path, BuildSectionFile(scene)));
    return path;
  }

  // Imports the file into doc with the flags qbhost uses; Load's answer.
  Int32 ImportFile(const std::u16string& path, standin::Node* doc) {
    return host.Load(*loader, path, doc, SCENEFILTER_OBJECTS | SCENEFILTER_MATERIALS | SCENEFILTER_PROGRESSALLOWED);
  }

  // Imports the scene into a new document, which it returns; Load must
  // succeed.
  standin::Node* Import(const FxScene& scene) {
    standin::Node* doc = host.NewDocument();
    EXPECT_EQ(ImportFile(WriteScene(scene), doc), FILEERROR_NONE);
    return doc;
  }

  // A document as a user may hold it before a load: the materials and the
  // objects (with children and tags) of demo_document.json, at 30 fps over 0
  // to 1 s, the current frame at 12.
  standin::Node* UsedDocument() {
    if (demoDocument.empty()) {
      EXPECT_TRUE(
          standin::ReadWholeFile(standin::FromUtf8(QB_TEST_DATA_DIR_FOR_HOST "/demo_document.json"), demoDocument));
    }
    std::string error;
    standin::Node* node = standin::ReadDocumentJson(host.arena(), demoDocument, &error);
    EXPECT_NE(node, nullptr) << error;
    if (node) reinterpret_cast<BaseDocument*>(static_cast<standin::Handle*>(node))->SetTime(MakeDocumentTime(12, 30));
    return node;
  }

  // ---- reading the document back ----

  static std::vector<standin::Node*> List(standin::Node* first) {
    std::vector<standin::Node*> out;
    for (standin::Node* n = first; n; n = n->next) out.push_back(n);
    return out;
  }
  static std::vector<standin::Node*> Objects(const standin::Node* doc) { return List(doc->firstObject); }
  static std::vector<standin::Node*> Children(const standin::Node* op) { return List(op->firstChild); }
  static std::vector<standin::Node*> Tags(const standin::Node* op) { return List(op->firstTag); }
  static std::vector<standin::Node*> Materials(const standin::Node* doc) { return List(doc->firstMaterial); }
  static std::vector<standin::Node*> Tracks(const standin::Node* op) { return List(op->firstTrack); }
  static std::vector<Int32> Types(const std::vector<standin::Node*>& nodes) {
    std::vector<Int32> out;
    for (const standin::Node* n : nodes) out.push_back(n->type);
    return out;
  }
  static std::vector<std::u16string> Names(const std::vector<standin::Node*>& nodes) {
    std::vector<std::u16string> out;
    for (const standin::Node* n : nodes) out.push_back(n->name);
    return out;
  }
  // Every object of the document of that type, in walk order.
  static std::vector<standin::Node*> OfType(const standin::Node* doc, Int32 type) {
    std::vector<standin::Node*> out;
    for (standin::Node* n : standin::WalkObjects(doc))
      if (n->type == type) out.push_back(n);
    return out;
  }
  static standin::Node* Find(const standin::Node* doc, const std::u16string& name) {
    for (standin::Node* n : standin::WalkObjects(doc))
      if (n->name == name) return n;
    return nullptr;
  }
  static standin::Node* TagOf(const standin::Node* op, Int32 type, int nr = 0) {
    for (standin::Node* t : Tags(op))
      if (t->type == type && nr-- == 0) return t;
    return nullptr;
  }
  // A value of a node's settings; DTYPE_NONE when missing.
  static standin::Value Setting(const standin::Node* n, Int32 id) {
    if (!n->data) return {};
    const auto it = n->data->values.find(id);
    return it == n->data->values.end() ? standin::Value{} : it->second;
  }

  standin::FilterInstance* loader = nullptr;
  ScratchDir dir;
  int files = 0;
  std::string demoDocument;
};
