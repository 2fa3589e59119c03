// The classes a plug-in derives its node objects from. The host creates the
// objects through the allocation callback of a registration, calls their
// virtual operations and destroys them through the virtual destructor; the
// host includes this header for the layout of those calls only.
#pragma once

#include "hostsdk/host_interface.h"

class Filename;
class String;
class BaseSceneLoader;
class BaseSceneSaver;
class BaseThread;

class BaseData {
 public:
  virtual ~BaseData();
};

class NodeData : public BaseData {
 public:
  NodeData() = default;

  // Sets the node's defaults.
  virtual Bool Init(GeListNode* node);
  // The further operations of every node; the defaults do nothing and
  // answer true (false for the queries).
  virtual void Free(GeListNode* node);
  virtual Bool Read(GeListNode* node, void* file, Int32 level);
  virtual Bool Write(const GeListNode* node, void* file);
  virtual Bool CopyTo(NodeData* target, const GeListNode* sourceNode, GeListNode* targetNode, Int32 flags);
  virtual Bool Message(GeListNode* node, Int32 type, void* data);
  virtual Bool GetDescription(GeListNode* node, void* description, Int32* flags);
  virtual Bool GetParameter(GeListNode* node, const DescIdData* id, GeDataRecord* value, Int32* flags);
  virtual Bool SetParameter(GeListNode* node, const DescIdData* id, const GeDataRecord* value, Int32* flags);
  virtual Bool GetEnabling(GeListNode* node, const DescIdData* id, const GeDataRecord* value, Int32 flags);
  virtual Bool TranslateDescriptionId(GeListNode* node, const DescIdData* id, DescIdData* resultId,
                                      GeListNode** resultNode);
  virtual Bool IsInstanceOf(const GeListNode* node, Int32 type) const;
  virtual void GetHelpText(GeListNode* node, const DescIdData* id, char* text, Int32 capacity);
  virtual Bool IsDocumentRelated(const GeListNode* node, Bool* related) const;
  virtual Bool GetAccessedObjects(const GeListNode* node, Int32 access, void* objects) const;
  virtual Bool ChangeNotification(GeListNode* node, Int32 kind, void* data);

 private:
  [[maybe_unused]] void* hostPrivate_ = nullptr;  // the host's NodeData construction clears it
};

class SceneLoaderData : public NodeData {
 public:
  // True when the loader takes the file: name and the file's first bytes
  // (probe may be null or shorter than the file).
  virtual Bool Identify(BaseSceneLoader* node, const Filename& name, UChar* probe, Int32 size) = 0;
  // Reads the file into doc. error and thread may be null.
  virtual FILEERROR Load(BaseSceneLoader* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags,
                         String* error, BaseThread* thread) = 0;
};

class SceneSaverData : public NodeData {
 public:
  // Writes doc to the file.
  virtual FILEERROR Save(BaseSceneSaver* node, const Filename& name, BaseDocument* doc, SCENEFILTER filterflags) = 0;
};
