// The plug-in's classes over the interface record, used as the importer and
// exporter use them, against the stand-in host: every call reaches the host
// operation it names, values come back as they went in, and what the
// classes hold is released.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "hostsdk/host_classes.h"
#include "standin/host_math.h"
#include "tests/host/attached_plugin.h"

using standin::Node;

namespace {

constexpr double kPi = 3.14159265358979323846;

Node* NodeOf(const void* p) {
  return static_cast<Node*>(const_cast<standin::Handle*>(static_cast<const standin::Handle*>(p)));
}

// Builds a String from a C string with SetCString's default length and encoding.
String Text(const char* s) {
  String t;
  t.SetCString(s);
  return t;
}

// Each test uses the host, doc and docNode that AttachedPlugin provides.
class HostClasses : public AttachedPlugin {};

TEST_F(HostClasses, StringsAreCountedReferencesThatConvertBothWays) {
  String a;
  a.SetCString(
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      -1, STRINGENCODING_UTF8);
  String b = a;
  EXPECT_EQ(a.GetHandle(), b.GetHandle());
  // The copy shares a's handle instead of making a second string, so only one string is live.
  EXPECT_EQ(host.Live().strings, 1);
  String c;
  c.SetUtf16(u"Gr\u00FC\u00DFe");
  EXPECT_EQ(c.Compare(a), 0);
  EXPECT_EQ(a.GetLength(), 5);
  char16_t small[3];
  // A buffer of 3 units still reports 5, the full length, not the number of units copied.
  EXPECT_EQ(a.GetUtf16(small, 3), 5);
  char* utf8 = a.GetCStringCopy(STRINGENCODING_UTF8);
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8,
               "Gr\xC3\xBC\xC3\x9F"
               "e");
  Free(utf8);
  String moved = std::move(b);
  // A move leaves the source with a null handle.
  EXPECT_EQ(b.GetHandle(), nullptr);
  EXPECT_TRUE(String().IsEmpty());
  EXPECT_FALSE(moved.IsEmpty());
  b = moved;
  b = b;
  // a, moved and b share one string and c holds the other, so the count is 2 even after the
  // self-assignment.
  EXPECT_EQ(host.Live().strings, 2);
}

TEST_F(HostClasses, FileNamesKnowTheirSuffixAndDirectory) {
  Filename name;
  name.SetString(Text("/scenes/Ship.TVX"));
  // The suffix test ignores case: the stored "TVX" matches "tvx", while "tv" is rejected.
  EXPECT_TRUE(name.CheckSuffix("tvx"));
  EXPECT_FALSE(name.CheckSuffix("tv"));
  char16_t dir[64];
  // The directory "/scenes" is 7 units long; the trailing separator and the file part are dropped.
  EXPECT_EQ(name.GetDirectory().GetString().GetUtf16(dir, 64), 7);
  EXPECT_EQ(std::u16string(dir), u"/scenes");
  Filename copy = name;
  EXPECT_EQ(copy.GetHandle(), name.GetHandle());
  EXPECT_TRUE(Filename().IsEmpty());
}

TEST_F(HostClasses, ContainersAndValuesKeepTheirTypes) {
  BaseContainer* bc = BaseContainer::Alloc();
  ASSERT_NE(bc, nullptr);
  bc->SetBool(2077, true);
  bc->SetInt32(1004, 6);
  bc->SetFloat(2076, 0.0);
  bc->SetVector(1000, Vector{0.8, 0.3, 0.2});
  bc->SetString(1006, Text("Selection 2"));
  BaseContainer* copy = bc->GetClone();
  BaseContainer::Free(bc);
  // Free takes the pointer by reference and sets it to nullptr.
  EXPECT_EQ(bc, nullptr);
  EXPECT_TRUE(copy->GetBool(2077));
  // Reads convert between bool, integer and float: true reads as 1 and the integer 6 reads as 6.0.
  EXPECT_EQ(copy->GetInt32(2077), 1);
  EXPECT_EQ(copy->GetInt32(1004), 6);
  EXPECT_EQ(copy->GetFloat(1004), 6.0);
  // A stored 0.0 is returned instead of the preset -1.0, so a zero value still counts as present.
  EXPECT_EQ(copy->GetFloat(2076, -1.0), 0.0);
  EXPECT_EQ(copy->GetVector(1000).y, 0.3);
  EXPECT_EQ(copy->GetString(1006).Compare(Text("Selection 2")), 0);
  // Missing values and values of another type give the preset.
  EXPECT_EQ(copy->GetInt32(9, -7), -7);
  EXPECT_FALSE(copy->GetBool(1006, false));
  EXPECT_EQ(copy->GetVector(1004, Vector{1, 2, 3}).z, 3.0);
  // Reading a bool entry as a string gives an empty string.
  EXPECT_TRUE(copy->GetString(2077).IsEmpty());
  BaseContainer::Free(copy);
}

TEST_F(HostClasses, DocumentsHoldObjectsMaterialsAndTheirParameters) {
  BaseDocument* d = doc;
  d->SetFps(25);
  EXPECT_EQ(d->GetFps(), 25);
  d->SetMinTime(MakeDocumentTime(12, 25));
  d->SetMaxTime(MakeDocumentTime(40, 25));
  // MakeDocumentTime and DocumentTimeFrame round-trip frames 12 and 40 at 25 fps.
  EXPECT_EQ(DocumentTimeFrame(d->GetMinTime(), d->GetFps()), 12);
  EXPECT_EQ(DocumentTimeFrame(d->GetMaxTime(), d->GetFps()), 40);

  BaseObject* root = BaseObject::Alloc(OBJECT_NULL);
  BaseObject* child = BaseObject::Alloc(OBJECT_LIGHT);
  root->SetName(Text("Root"));
  d->InsertObject(root, nullptr, nullptr);
  d->InsertObject(child, root, nullptr);
  // The first row is the offset (1,0,0) and the other rows are the unit axes, matching the offset
  // check in the matrix test below.
  child->SetMl(Matrix{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  root->SetRelPos(Vector{0, 2, 0});
  // The root is moved after the child got its local matrix, yet the global offset follows it:
  // (1,0,0) plus the root's (0,2,0) gives y = 2.
  EXPECT_EQ(child->GetMg().off.y, 2.0);
  EXPECT_EQ(d->GetFirstObject(), root);
  EXPECT_EQ(root->GetDown(), child);
  EXPECT_EQ(child->GetUp(), root);
  EXPECT_EQ(child->GetType(), OBJECT_LIGHT);
  EXPECT_EQ(root->GetName().Compare(Text("Root")), 0);
  root->SetIdSlot(3);
  EXPECT_EQ(root->GetIdSlot(), 3);

  GeData type;
  type.SetInt32(1);
  // A parameter set this way lands in the object's data instance, as the check on GetDataInstance
  // shows.
  EXPECT_TRUE(child->SetParameter(DescID(90002), type));
  GeData back;
  EXPECT_TRUE(child->GetParameter(DescID(90002), back));
  EXPECT_EQ(back.GetInt32(), 1);
  EXPECT_EQ(child->GetDataInstance()->GetInt32(90002), 1);
  EXPECT_TRUE(child->Message(MSG_UPDATE));
  EXPECT_EQ(NodeOf(child)->messages.back().first, MSG_UPDATE);

  BaseMaterial* first = BaseMaterial::Alloc(MATERIAL_STANDARD);
  BaseMaterial* second = BaseMaterial::Alloc(MATERIAL_STANDARD);
  d->InsertMaterial(first);
  // Passing first as the predecessor puts second directly after it in the material list.
  d->InsertMaterial(second, first);
  EXPECT_EQ(d->GetFirstMaterial()->GetNext(), second);
  // Remove detaches the child before Free, which nulls the pointer and leaves the root without
  // children.
  child->Remove();
  BaseObject::Free(child);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(root->GetDown(), nullptr);
}

TEST_F(HostClasses, PolygonObjectsWithTheirTagsAsTheImporterMakesThem) {
  PolygonObject* op = PolygonObject::Alloc(4, 2);
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(op->GetPointCount(), 4);
  ASSERT_EQ(op->GetPolygonCount(), 2);
  Vector* points = op->GetPointW();
  // i % 2 and i / 2 place the four points on the unit square: (0,0), (1,0), (0,1) and (1,1).
  for (int i = 0; i < 4; ++i) points[i] = Vector{double(i % 2), double(i / 2), 0};
  CPolygon* polygons = op->GetPolygonW();
  polygons[0] = {0, 1, 3, 2};
  // A triangle repeats its third index in d, which is checked later through GetPolygonR.
  polygons[1] = {0, 1, 2, 2};
  doc->InsertObject(op, nullptr, nullptr);

  BaseTag* phong = BaseTag::Alloc(TAG_PHONG);
  phong->GetDataInstance()->SetFloat(1002, 1.3962633609771729);
  op->InsertTag(phong, op->GetLastTag());
  BaseMaterial* mat = BaseMaterial::Alloc(MATERIAL_STANDARD);
  doc->InsertMaterial(mat);
  TextureTag* texture = TextureTag::Alloc();
  texture->SetMaterial(mat);
  op->InsertTag(texture, op->GetLastTag());
  UVWTag* uvw = UVWTag::Alloc(2);
  UVWStruct entry{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  EXPECT_TRUE(uvw->Set(1, entry));
  // Index 2 is rejected because the tag was allocated for 2 polygons, that is, indices 0 and 1.
  EXPECT_FALSE(uvw->Set(2, entry));
  op->InsertTag(uvw, op->GetLastTag());
  SelectionTag* selection = SelectionTag::Alloc(TAG_POLYGONSELECTION);
  selection->SetName(Text("Selection 1"));
  BaseSelect* s = selection->GetBaseSelect();
  s->Select(1);
  op->InsertTag(selection, op->GetLastTag());

  Int32 types[8] = {};
  int n = 0;
  for (BaseTag* t = op->GetFirstTag(); t && n < 8; t = t->GetNext()) types[n++] = t->GetType();
  // Allocating the polygon object creates the point and polygon tags first, so there are six tags:
  // those two, then the four inserted after the last tag in order.
  ASSERT_EQ(n, 6);
  EXPECT_EQ(types[0], TAG_POINT);
  EXPECT_EQ(types[1], TAG_POLYGON);
  EXPECT_EQ(types[2], TAG_PHONG);
  EXPECT_EQ(types[3], TAG_TEXTURE);
  EXPECT_EQ(types[4], TAG_UVW);
  EXPECT_EQ(types[5], TAG_POLYGONSELECTION);
  EXPECT_EQ(op->GetLastTag(), selection);
  EXPECT_EQ(op->GetTag(TAG_TEXTURE), texture);
  EXPECT_EQ(texture->GetObject(), op);
  EXPECT_EQ(static_cast<TextureTag*>(op->GetTag(TAG_TEXTURE))->GetMaterial(), mat);
  UVWStruct got{};
  EXPECT_TRUE(static_cast<UVWTag*>(op->GetTag(TAG_UVW))->Get(1, got));
  EXPECT_EQ(got.c.y, 1.0);
  Int32 first = -1, last = -1;
  EXPECT_EQ(s->GetSegments(), 1);
  // Only polygon 1 is selected, so the single segment runs from 1 to 1.
  EXPECT_TRUE(s->GetRange(0, op->GetPolygonCount(), &first, &last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(op->GetPolygonR()[1].d, 2);

  // The exporter's generated coordinates for a texture tag.
  UVWTag* generated = GenerateUVW(op, standin::kIdentityMatrix, texture, standin::kIdentityMatrix);
  ASSERT_NE(generated, nullptr);
  ASSERT_TRUE(generated->Get(0, got));
  EXPECT_EQ(got.c.x, 1.0);
  EXPECT_EQ(got.c.y, 1.0);
  // Free takes a BaseTag reference, so the UVW tag pointer is passed through a BaseTag variable.
  BaseTag* release = generated;
  BaseTag::Free(release);
}

TEST_F(HostClasses, MaterialChannelsAreSwitchedAndFilledThroughCopies) {
  BaseMaterial* mat = BaseMaterial::Alloc(MATERIAL_STANDARD);
  doc->InsertMaterial(mat);
  mat->SetName(Text("Blank"));
  mat->SetChannelState(CHANNEL_NORMAL, true);
  BaseChannel* channel = mat->GetChannel(CHANNEL_NORMAL);
  ASSERT_NE(channel, nullptr);
  // GetData returns a copy that the caller frees; the change reaches the channel only through
  // SetData.
  BaseContainer* data = channel->GetData();
  data->SetString(CHANNEL_DATA_TEXTURE, Text("normal.png"));
  channel->SetData(data);
  BaseContainer::Free(data);
  mat->Update(true, true);
  EXPECT_TRUE(mat->GetChannelState(CHANNEL_NORMAL));
  EXPECT_FALSE(mat->GetChannelState(CHANNEL_BUMP));
  BaseContainer* again = mat->GetChannel(CHANNEL_NORMAL)->GetData();
  EXPECT_EQ(again->GetString(CHANNEL_DATA_TEXTURE).Compare(Text("normal.png")), 0);
  BaseContainer::Free(again);
  EXPECT_EQ(NodeOf(mat)->updates, 1);
}

TEST_F(HostClasses, WeightTagsGoThroughTheJointLibraryAndGiveNeutralAnswersWithoutIt) {
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  doc->InsertObject(op, nullptr, nullptr);
  BaseObject* joint = BaseObject::Alloc(OBJECT_JOINT);
  doc->InsertObject(joint, nullptr, nullptr);
  WeightTag* tag = WeightTag::Alloc();
  op->InsertTag(tag);
  // The first joint added gets index 0, which all the following weight and rest-state calls use.
  EXPECT_EQ(tag->AddJoint(joint), 0);
  EXPECT_TRUE(tag->SetWeight(0, 2, 0.25));
  EXPECT_EQ(tag->GetWeight(0, 2), 0.25);
  const Matrix m = joint->GetMg();
  // The rest state is built from the joint's global matrix and its inverse.
  EXPECT_TRUE(tag->SetJointRestState(0, JointRestState{m, m, m, MatrixInverse(m), 0.0}));
  EXPECT_TRUE(tag->BindJoint(0));
  JointRestState rest{};
  EXPECT_TRUE(tag->GetJointRestState(0, rest));
  EXPECT_EQ(tag->GetJoint(0, doc), joint);
  EXPECT_EQ(tag->GetJointCount(), 1);

  // With the joint library marked absent, every call returns its neutral value (-1, 0, nullptr,
  // 0.0 or false), and the joint and weight set above are no longer reported.
  host.faults().jointLibraryAbsent = true;
  EXPECT_EQ(tag->AddJoint(joint), -1);
  EXPECT_EQ(tag->GetJointCount(), 0);
  EXPECT_EQ(tag->GetJoint(0, doc), nullptr);
  EXPECT_EQ(tag->GetWeight(0, 2), 0.0);
  EXPECT_FALSE(tag->SetWeight(0, 2, 1.0));
  EXPECT_FALSE(tag->BindJoint(0));
}

TEST_F(HostClasses, ModellingCommandsGiveListsTheCallerReleases) {
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  doc->InsertObject(op, nullptr, nullptr);
  op->SetIdSlot(12);
  // The clone keeps id slot 12, which must survive both commands, as the check on the converted
  // object shows.
  BaseObject* copy = op->GetClone(COPYFLAGS_NONE);
  BaseContainer* settings = BaseContainer::Alloc();
  ModelingCommandData current{doc, copy, settings, 0, 0, nullptr};
  // Each command puts a new AtomArray in result, and the caller frees it together with the
  // settings and the clone.
  ASSERT_TRUE(SendModelingCommand(MCOMMAND_CURRENTSTATE, current));
  ASSERT_EQ(current.result->GetCount(), 1);
  auto* r1 = static_cast<BaseObject*>(current.result->GetIndex(0));
  BaseContainer* convertSettings = BaseContainer::Alloc();
  convertSettings->SetInt32(2140, 1);
  convertSettings->SetInt32(2141, 1);
  convertSettings->SetInt32(2162, 0);
  ModelingCommandData convert{doc, r1, convertSettings, 0, 0, nullptr};
  ASSERT_TRUE(SendModelingCommand(MCOMMAND_CONVERT, convert));
  auto* r2 = static_cast<BaseObject*>(convert.result->GetIndex(0));
  EXPECT_EQ(r2->GetType(), OBJECT_POLYGON);
  EXPECT_EQ(r2->GetIdSlot(), 12);
  EXPECT_EQ(host.records().commands.back().settings.at(2141).integer, 1);
  AtomArray::Free(convert.result);
  AtomArray::Free(current.result);
  BaseContainer::Free(convertSettings);
  BaseContainer::Free(settings);
  BaseObject::Free(copy);

  // Registering a fault for the optimise command makes it fail; Free is still called on result,
  // which started as nullptr.
  host.faults().commands.insert(MCOMMAND_OPTIMIZE);
  BaseContainer* optimize = BaseContainer::Alloc();
  ModelingCommandData data{doc, op, optimize, 0, 0, nullptr};
  EXPECT_FALSE(SendModelingCommand(MCOMMAND_OPTIMIZE, data));
  AtomArray::Free(data.result);
  BaseContainer::Free(optimize);
}

TEST_F(HostClasses, JointTracksWithOneKeyPerFrameMoveTheJointWhenTheDocumentIsRedrawn) {
  doc->SetFps(30);
  BaseObject* joint = BaseObject::Alloc(OBJECT_JOINT);
  doc->InsertObject(joint, nullptr, nullptr);
  const DescLevel rotation(OBJECT_PARAM_ROTATION, DTYPE_VECTOR, 0);
  CTrack* tracks[3] = {};
  for (Int32 c = 0; c < 3; ++c) {
    // One track is made for each of the X, Y and Z components of the rotation parameter.
    tracks[c] = CTrack::Alloc(joint, DescID(rotation, DescLevel(VECTOR_X + c, DTYPE_REAL, 0)));
    ASSERT_NE(tracks[c], nullptr);
    // Sorted insertion keeps the tracks in X, Y, Z order, which the GetNext check depends on.
    joint->InsertTrackSorted(tracks[c]);
  }
  // A turn about the host's Y axis by 90 degrees at frame 10, as the
  // importer computes it from a rotation matrix.
  const Vector hpb = MatrixToRotation(MatrixRotationY(kPi / 2), ROTATIONORDER_HPB);
  for (Int32 frame : {0, 10}) {
    for (Int32 c = 0; c < 3; ++c) {
      CCurve* curve = tracks[c]->GetCurve();
      // Keys go at frames 0 and 10 at 30 fps: zero at frame 0 and the computed angles at frame 10.
      CKey* key = curve->AddKey(MakeDocumentTime(frame, doc->GetFps()));
      ASSERT_NE(key, nullptr);
      key->SetValue(curve, frame == 0 ? 0.0 : (c == 0 ? hpb.x : (c == 1 ? hpb.y : hpb.z)));
    }
  }
  EXPECT_EQ(joint->FindCTrack(DescID(rotation, DescLevel(VECTOR_Y, DTYPE_REAL, 0))), tracks[1]);
  EXPECT_TRUE(tracks[2]->GetDescriptionID() == DescID(rotation, DescLevel(VECTOR_Z, DTYPE_REAL, 0)));
  EXPECT_EQ(joint->GetFirstCTrack()->GetNext(), tracks[1]);
  EXPECT_EQ(tracks[0]->GetCurve()->GetKeyCount(), 2);
  EXPECT_EQ(tracks[0]->GetCurve()->GetKey(1)->GetValue(), hpb.x);

  host.SetActiveDocument(docNode);
  doc->SetTime(MakeDocumentTime(10, 30));
  // Drawing the active document at frame 10 applies the tracks, so the joint's local matrix
  // becomes the quarter turn about Y, with the X axis at -Z and the Z axis at +X.
  DrawViews(DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_REDUCTION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_STATICBREAK);
  const Matrix m = joint->GetMl();
  EXPECT_NEAR(m.v1.z, -1.0, 1e-12);
  EXPECT_NEAR(m.v3.x, 1.0, 1e-12);
  // The active document is cleared again so it does not stay set after the test.
  host.SetActiveDocument(nullptr);

  // A track that was allocated but never inserted can be freed directly, and its pointer is
  // nulled.
  CTrack* spare = CTrack::Alloc(joint, DescID(DescLevel(OBJECT_PARAM_SCALE, DTYPE_VECTOR, 0)));
  CTrack::Free(spare);
  EXPECT_EQ(spare, nullptr);
}

TEST_F(HostClasses, HostMatricesMultiplyInvertAndRotate) {
  const Matrix a = MatrixRotationZ(kPi / 2);
  const Matrix b{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The quarter turn about Z rotates b's offset (1,0,0) to (0,1,0), giving off.y = 1.
  const Matrix ab = MatrixMultiply(a, b);
  EXPECT_NEAR(ab.off.y, 1.0, 1e-15);
  // The inverse times the product gives the identity: unit X axis and zero offset.
  const Matrix back = MatrixMultiply(MatrixInverse(ab), ab);
  EXPECT_NEAR(back.v1.x, 1.0, 1e-15);
  EXPECT_NEAR(back.off.y, 0.0, 1e-15);
  const Vector angles{0.1, 0.2, 0.3};
  // Converting angles to a matrix and back with the same HPB order returns them for these small
  // values.
  const Vector again = MatrixToRotation(RotationToMatrix(angles, ROTATIONORDER_HPB), ROTATIONORDER_HPB);
  EXPECT_NEAR(again.z, 0.3, 1e-15);
  // A quarter turn about X maps the Y axis onto Z.
  EXPECT_NEAR(MatrixRotationX(kPi / 2).v2.z, 1.0, 1e-15);
}

}  // namespace
