// A stand-in host with one document, reached through the interface record as
// the plug-in reaches it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "standin/host.h"
#include "standin/host_math.h"
#include "standin/text.h"

class HostFixture : public ::testing::Test {
 protected:
  standin::Host host;
  // Members initialise in declaration order, so host is built before r, docNode and doc read from
  // it; moving host below them would read an unconstructed object.
  HostInterfaceRecord& r = *host.record();
  standin::Node* docNode = host.NewDocument();
  BaseDocument* doc = As<BaseDocument>(docNode);

  // A host record as a plug-in handle and back.
  template <class T>
  static T* As(standin::Handle* h) {
    return reinterpret_cast<T*>(h);
  }
  static standin::Node* NodeOf(const void* p) {
    // Goes from a plug-in pointer back to the host node through Handle and drops const, reversing
    // As.
    return static_cast<standin::Node*>(const_cast<standin::Handle*>(static_cast<const standin::Handle*>(p)));
  }

  HostString* Str(const std::u16string& text) { return r.strings->FromUtf16(text.c_str(), -1); }
  std::u16string Text(HostString* s) {
    char16_t buffer[512];
    const Int32 n = r.strings->GetUtf16(s, buffer, 512);
    r.strings->Release(s);
    // GetUtf16 returns the full length even when the buffer is short and writes only when the
    // terminator fits, so only 0 to 511 yields text. Text releases s and so consumes the caller's
    // reference.
    return n >= 0 && n < 512 ? std::u16string(buffer, size_t(n)) : std::u16string(u"<too long>");
  }
  std::u16string NameOf(const void* node) { return Text(r.nodes->GetName(static_cast<const GeListNode*>(node))); }

  BaseObject* NewObject(Int32 type, const std::u16string& name) {
    BaseObject* op = r.objects->Alloc(type);
    HostString* s = Str(name);
    r.nodes->SetName(reinterpret_cast<GeListNode*>(op), s);
    // SetName comes before Release, so the fixture drops only its own reference to the name.
    r.strings->Release(s);
    return op;
  }
  static GeListNode* G(const void* p) { return static_cast<GeListNode*>(const_cast<void*>(p)); }

  // The names of a list, from its first node.
  std::u16string Names(const void* first) {
    std::u16string out;
    for (GeListNode* n = G(first); n; n = r.nodes->GetNext(n)) {
      if (!out.empty()) out += u',';
      out += NameOf(n);
    }
    return out;
  }
};

// Offset first, then the axes v1, v2, v3 left as the identity.
inline Matrix Translation(double x, double y, double z) { return Matrix{{x, y, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

inline std::array<double, 12> Elements(const Matrix& m) {
  return {m.off.x, m.off.y, m.off.z, m.v1.x, m.v1.y, m.v1.z, m.v2.x, m.v2.y, m.v2.z, m.v3.x, m.v3.y, m.v3.z};
}

inline void ExpectMatrixNear(const Matrix& a, const Matrix& b, double tolerance = 1e-12) {
  const auto x = Elements(a), y = Elements(b);
  // Indices 0 to 2 are the offset and 3 to 11 the axes, in the order Elements lists them.
  for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(x[i], y[i], tolerance) << "element " << i;
}
