// 1-based fixed and dynamic arrays, column-major matrices and views.
//
// The numerics index components 1..nc and store matrices by columns, so
// these types keep that indexing literally: v(i) with i = 1..N and m(i, j)
// with m(i, j) next to m(i + 1, j) in memory. Bounds are checked when
// NDEBUG is not defined; in Release an access is a plain load.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace varnok {

#ifdef NDEBUG
#define VARNOK_BOUNDS(cond) ((void)0)
#else
#define VARNOK_BOUNDS(cond) assert(cond)
#endif

// 1-based view over a contiguous run of n values (a column, a slice of a
// vector or a work array). Does not own its data.
template <class T>
class VecView {
 public:
  VecView() = default;
  VecView(T* data, std::ptrdiff_t n) : data_(data), n_(n) {}
  template <class U>
  VecView(const VecView<U>& other) : data_(other.data()), n_(other.size()) {}

  T& operator()(std::ptrdiff_t i) const {
    VARNOK_BOUNDS(i >= 1 && i <= n_);
    return data_[i - 1];
  }
  std::ptrdiff_t size() const { return n_; }
  T* data() const { return data_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + n_; }
  // Elements first..last (1-based, inclusive) as a new view.
  VecView sub(std::ptrdiff_t first, std::ptrdiff_t last) const {
    VARNOK_BOUNDS(first >= 1 && last <= n_ && first <= last + 1);
    return VecView(data_ + (first - 1), last - first + 1);
  }

 private:
  T* data_ = nullptr;
  std::ptrdiff_t n_ = 0;
};

// 1-based column-major view of an rows x cols block with leading dimension ld.
template <class T>
class MatView {
 public:
  MatView() = default;
  MatView(T* data, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t ld)
      : data_(data), rows_(rows), cols_(cols), ld_(ld) {}
  template <class U>
  MatView(const MatView<U>& other)
      : data_(other.data()), rows_(other.rows()), cols_(other.cols()), ld_(other.ld()) {}

  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const {
    VARNOK_BOUNDS(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return data_[(i - 1) + (j - 1) * ld_];
  }
  VecView<T> col(std::ptrdiff_t j) const {
    VARNOK_BOUNDS(j >= 1 && j <= cols_);
    return VecView<T>(data_ + (j - 1) * ld_, rows_);
  }
  std::ptrdiff_t rows() const { return rows_; }
  std::ptrdiff_t cols() const { return cols_; }
  std::ptrdiff_t ld() const { return ld_; }
  T* data() const { return data_; }

 private:
  T* data_ = nullptr;
  std::ptrdiff_t rows_ = 0, cols_ = 0, ld_ = 0;
};

// Fixed-size 1-based vector; no heap, value semantics, zero-initialised.
template <class T, std::size_t N>
struct Vec {
  std::array<T, N> a{};

  T& operator()(std::ptrdiff_t i) {
    VARNOK_BOUNDS(i >= 1 && i <= static_cast<std::ptrdiff_t>(N));
    return a[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(std::ptrdiff_t i) const {
    VARNOK_BOUNDS(i >= 1 && i <= static_cast<std::ptrdiff_t>(N));
    return a[static_cast<std::size_t>(i - 1)];
  }
  static constexpr std::ptrdiff_t size() { return static_cast<std::ptrdiff_t>(N); }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  T* begin() { return a.data(); }
  T* end() { return a.data() + N; }
  const T* begin() const { return a.data(); }
  const T* end() const { return a.data() + N; }
  void fill(const T& v) { a.fill(v); }
  VecView<T> view() { return VecView<T>(a.data(), size()); }
  VecView<const T> view() const { return VecView<const T>(a.data(), size()); }
  // The first n elements, as the loops to nc use them.
  VecView<T> head(std::ptrdiff_t n) {
    VARNOK_BOUNDS(n >= 0 && n <= size());
    return VecView<T>(a.data(), n);
  }
  VecView<const T> head(std::ptrdiff_t n) const {
    VARNOK_BOUNDS(n >= 0 && n <= size());
    return VecView<const T>(a.data(), n);
  }
  bool operator==(const Vec&) const = default;
};

// Fixed-size 1-based column-major matrix.
template <class T, std::size_t R, std::size_t C>
struct Mat {
  std::array<T, R * C> a{};

  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) {
    VARNOK_BOUNDS(i >= 1 && i <= rows() && j >= 1 && j <= cols());
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * static_cast<std::ptrdiff_t>(R))];
  }
  const T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const {
    VARNOK_BOUNDS(i >= 1 && i <= rows() && j >= 1 && j <= cols());
    return a[static_cast<std::size_t>((i - 1) + (j - 1) * static_cast<std::ptrdiff_t>(R))];
  }
  static constexpr std::ptrdiff_t rows() { return static_cast<std::ptrdiff_t>(R); }
  static constexpr std::ptrdiff_t cols() { return static_cast<std::ptrdiff_t>(C); }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  void fill(const T& v) { a.fill(v); }
  VecView<T> col(std::ptrdiff_t j) {
    VARNOK_BOUNDS(j >= 1 && j <= cols());
    return VecView<T>(a.data() + (j - 1) * rows(), rows());
  }
  VecView<const T> col(std::ptrdiff_t j) const {
    VARNOK_BOUNDS(j >= 1 && j <= cols());
    return VecView<const T>(a.data() + (j - 1) * rows(), rows());
  }
  MatView<T> view() { return MatView<T>(a.data(), rows(), cols(), rows()); }
  MatView<const T> view() const { return MatView<const T>(a.data(), rows(), cols(), rows()); }
  // The leading r x c block, leading dimension R.
  MatView<T> block(std::ptrdiff_t r, std::ptrdiff_t c) {
    VARNOK_BOUNDS(r >= 0 && r <= rows() && c >= 0 && c <= cols());
    return MatView<T>(a.data(), r, c, rows());
  }
  MatView<const T> block(std::ptrdiff_t r, std::ptrdiff_t c) const {
    VARNOK_BOUNDS(r >= 0 && r <= rows() && c >= 0 && c <= cols());
    return MatView<const T>(a.data(), r, c, rows());
  }
  bool operator==(const Mat&) const = default;
};

// Heap vector for work arrays sized per request (points, cells, tasks).
template <class T>
class DynVec {
 public:
  DynVec() = default;
  explicit DynVec(std::ptrdiff_t n, const T& init = T()) { resize(n, init); }

  void resize(std::ptrdiff_t n, const T& init = T()) {
    v_.assign(static_cast<std::size_t>(n < 0 ? 0 : n), init);
  }
  void clear() { v_.clear(); v_.shrink_to_fit(); }
  T& operator()(std::ptrdiff_t i) {
    VARNOK_BOUNDS(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(std::ptrdiff_t i) const {
    VARNOK_BOUNDS(i >= 1 && i <= size());
    return v_[static_cast<std::size_t>(i - 1)];
  }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(v_.size()); }
  bool empty() const { return v_.empty(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  T* begin() { return v_.data(); }
  T* end() { return v_.data() + v_.size(); }
  const T* begin() const { return v_.data(); }
  const T* end() const { return v_.data() + v_.size(); }
  void fill(const T& v) { std::fill(v_.begin(), v_.end(), v); }
  VecView<T> view() { return VecView<T>(v_.data(), size()); }
  VecView<const T> view() const { return VecView<const T>(v_.data(), size()); }

 private:
  std::vector<T> v_;
};

// Heap column-major matrix for work arrays sized per request.
template <class T>
class DynMat {
 public:
  DynMat() = default;
  DynMat(std::ptrdiff_t rows, std::ptrdiff_t cols, const T& init = T()) { resize(rows, cols, init); }

  void resize(std::ptrdiff_t rows, std::ptrdiff_t cols, const T& init = T()) {
    rows_ = rows < 0 ? 0 : rows;
    cols_ = cols < 0 ? 0 : cols;
    v_.assign(static_cast<std::size_t>(rows_ * cols_), init);
  }
  void clear() { v_.clear(); v_.shrink_to_fit(); rows_ = cols_ = 0; }
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) {
    VARNOK_BOUNDS(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<std::size_t>((i - 1) + (j - 1) * rows_)];
  }
  const T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const {
    VARNOK_BOUNDS(i >= 1 && i <= rows_ && j >= 1 && j <= cols_);
    return v_[static_cast<std::size_t>((i - 1) + (j - 1) * rows_)];
  }
  std::ptrdiff_t rows() const { return rows_; }
  std::ptrdiff_t cols() const { return cols_; }
  bool empty() const { return v_.empty(); }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  void fill(const T& v) { std::fill(v_.begin(), v_.end(), v); }
  VecView<T> col(std::ptrdiff_t j) {
    VARNOK_BOUNDS(j >= 1 && j <= cols_);
    return VecView<T>(v_.data() + (j - 1) * rows_, rows_);
  }
  VecView<const T> col(std::ptrdiff_t j) const {
    VARNOK_BOUNDS(j >= 1 && j <= cols_);
    return VecView<const T>(v_.data() + (j - 1) * rows_, rows_);
  }
  MatView<T> view() { return MatView<T>(v_.data(), rows_, cols_, rows_); }
  MatView<const T> view() const { return MatView<const T>(v_.data(), rows_, cols_, rows_); }

 private:
  std::vector<T> v_;
  std::ptrdiff_t rows_ = 0, cols_ = 0;
};

}  // namespace varnok
