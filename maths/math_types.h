// The model's single-precision maths types. They are held byte for byte in
// model records and in files, so their member order is also the stored order.
#pragma once

// Three floats.
struct Vec3f {
  float x, y, z;
};

// A quaternion: (x, y, z) is the vector part, w the scalar part. Identity is
// (0, 0, 0, 1).
struct Quatf {
  float x, y, z, w;
};

// A 4x4 matrix, row-major: element (row r, column c) is m[4r + c]. Matrices
// multiply column vectors, so a transform's translation is m[3], m[7], m[11]
// and its columns 0 to 2 are its X, Y and Z axes.
struct Mat4f {
  float m[16];
};

static_assert(sizeof(Vec3f) == 12 && sizeof(Quatf) == 16 && sizeof(Mat4f) == 64);
