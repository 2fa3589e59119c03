// Default operations of the node classes.
#include "hostsdk/node_data.h"

// Virtual destructor through which the host destroys the plug-in's node objects.
BaseData::~BaseData() = default;

Bool NodeData::Init(GeListNode*) { return true; }
void NodeData::Free(GeListNode*) {}
Bool NodeData::Read(GeListNode*, void*, Int32) { return true; }
Bool NodeData::Write(const GeListNode*, void*) { return true; }
Bool NodeData::CopyTo(NodeData*, const GeListNode*, GeListNode*, Int32) { return true; }
Bool NodeData::Message(GeListNode*, Int32, void*) { return true; }
Bool NodeData::GetDescription(GeListNode*, void*, Int32*) { return true; }
Bool NodeData::GetParameter(GeListNode*, const DescIdData*, GeDataRecord*, Int32*) { return true; }
Bool NodeData::SetParameter(GeListNode*, const DescIdData*, const GeDataRecord*, Int32*) { return true; }
Bool NodeData::GetEnabling(GeListNode*, const DescIdData*, const GeDataRecord*, Int32) { return true; }
// Answers false, that no translation is given, and leaves resultId and resultNode untouched.
Bool NodeData::TranslateDescriptionId(GeListNode*, const DescIdData*, DescIdData*, GeListNode**) { return false; }
Bool NodeData::IsInstanceOf(const GeListNode*, Int32) const { return false; }
// Writes an empty text only when a buffer with room for the terminator is given; a null buffer or
// zero capacity is left alone.
void NodeData::GetHelpText(GeListNode*, const DescIdData*, char* text, Int32 capacity) {
  if (text && capacity > 0) text[0] = 0;
}
// Reports the node as not document related both through related, when given, and through the
// result.
Bool NodeData::IsDocumentRelated(const GeListNode*, Bool* related) const {
  if (related) *related = false;
  return false;
}
Bool NodeData::GetAccessedObjects(const GeListNode*, Int32, void*) const { return false; }
Bool NodeData::ChangeNotification(GeListNode*, Int32, void*) { return true; }
