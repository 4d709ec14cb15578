// box() and rectangle(): the programs meshaxes_* / meshaxes and contouraxes_* / contouraxes on a
// NumPy array of points.

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "module.hpp"
#include "points/box.hpp"
#include "points/box_search.hpp"
#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"
#include "points/least_box.hpp"
#include "points/least_rectangle.hpp"
#include "points/rectangle.hpp"
#include "points/rectangle_search.hpp"
#include "points/sweep.hpp"

namespace shapemeasure::python {
namespace {

// The points of an array-like of shape (n, dimension) as an array, checked: TypeError for a dtype
// that is not real numbers and ValueError for another shape, both naming the shape expected. The
// array is the caller's own where the object is one, whatever its dtype and strides. Called with
// the GIL held.
py::array PointArray(const py::handle& points, int dimension) {
  const std::string expected = dimension == 3 ? "(n, 3)" : "(n, 2)";
  py::array array = py::array::ensure(points);
  if (!array) {
    PyErr_Clear();
    throw py::type_error("points must be an array of real numbers of shape " + expected);
  }
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u')
    throw py::type_error("points must be an array of real numbers of shape " + expected +
                         ", not of dtype " + py::str(array.dtype()).cast<std::string>());
  if (array.ndim() != 2 || array.shape(1) != dimension) {
    std::string shape = "(";
    for (py::ssize_t k = 0; k < array.ndim(); ++k)
      shape += (k == 0 ? "" : ", ") + std::to_string(array.shape(k));
    shape += array.ndim() == 1 ? ",)" : ")";
    throw py::value_error("points must have shape " + expected + ", not " + shape);
  }
  return array;
}

// Whether the array holds native float64, which ToPointList copies as it is; any other dtype is
// cast into the columns by CastPointList.
bool IsFloat64(const py::array& array) { return py::isinstance<py::array_t<double>>(array); }

// Whether the searches can read the array's rows in place (PointRows): native float64 in C order,
// aligned (a view into a byte buffer need not be), at least one row.
bool HasRowsInPlace(const py::array& array) {
  constexpr int kFlags = int{py::array::c_style} | int{py::detail::npy_api::NPY_ARRAY_ALIGNED_};
  return IsFloat64(array) && (array.flags() & kFlags) == kFlags && array.shape(0) != 0;
}

// The rows of a float64 array in another layout as the point list the C++ code reads, coordinate
// by coordinate; Fault::kNoPointFound for no rows, as the programs report an input without a point.
// Needs no GIL.
Result<PointList> ToPointList(const py::array& array, int dimension) {
  const auto rows = static_cast<std::size_t>(array.shape(0));
  if (rows == 0) return Failure(Fault::kNoPointFound);
  const char* base = static_cast<const char*>(array.data());
  const py::ssize_t rowStride = array.strides(0);
  const py::ssize_t columnStride = array.strides(1);
  PointList list;
  list.dimension = dimension;
  CoordinateArray* columns[3] = {&list.x, &list.y, &list.z};
  for (int c = 0; c < dimension; ++c) {
    CoordinateArray& column = *columns[c];
    column.resize(rows);
    const char* at = base + c * columnStride;
    for (std::size_t k = 0; k < rows; ++k, at += rowStride) std::memcpy(&column[k], at, 8);
  }
  return list;
}

// The rows of an array of another real dtype (and at least one row) as the point list, each
// column cast by NumPy straight into the list's own column as forcecast would cast it, so that no
// float64 copy of the whole array is made first. Called with the GIL held; std::bad_alloc when the
// columns cannot be had.
PointList CastPointList(const py::array& array, int dimension) {
  const auto rows = static_cast<std::size_t>(array.shape(0));
  PointList list;
  list.dimension = dimension;
  CoordinateArray* columns[3] = {&list.x, &list.y, &list.z};
  const py::object copyTo = py::module_::import("numpy").attr("copyto");
  const py::object slice = py::module_::import("builtins").attr("slice")(py::none());
  for (int c = 0; c < dimension; ++c) {
    CoordinateArray& column = *columns[c];
    column.resize(rows);
    // A view of the column's memory (the base keeps NumPy from copying it), alive for this call.
    const py::array_t<double> target(static_cast<py::ssize_t>(rows), column.data(), py::none());
    copyTo(target, array[py::make_tuple(slice, c)], py::arg("casting") = "unsafe");
  }
  return list;
}

template <std::size_t Rows, std::size_t Columns>
py::array_t<double> Matrix(const std::array<std::array<double, Columns>, Rows>& values) {
  py::array_t<double> array({Rows, Columns});
  for (std::size_t r = 0; r < Rows; ++r)
    std::memcpy(array.mutable_data(static_cast<py::ssize_t>(r), 0), values[r].data(),
                Columns * sizeof(double));
  return array;
}

template <std::size_t N>
py::array_t<double> Vector(const std::array<double, N>& values) {
  py::array_t<double> array(N);
  std::memcpy(array.mutable_data(), values.data(), N * sizeof(double));
  return array;
}

// What a measurement gives, for the result tuple: extents in the order of the first output line,
// axes d1, d2 (, d3) as rows when there are any, corners in the order of the output lines.
template <std::size_t D, std::size_t Corners>
struct Measured {
  std::array<double, D> extents{};
  std::optional<std::array<std::array<double, D>, D>> axes;
  std::array<std::array<double, D>, Corners> corners{};
};

// Without two distinct points the programs print zeros and the first point as read at each corner.
template <std::size_t D, std::size_t Corners, std::size_t Stride>
Measured<D, Corners> AtFirstPoint(const PointView<Stride>& points) {
  Measured<D, Corners> measured;
  for (auto& corner : measured.corners) {
    corner[0] = points.x[0];
    corner[1] = points.y[0];
    if constexpr (D == 3) corner[2] = points.z[0];
  }
  return measured;
}

// byRole as for PrintBox.
Measured<3, 8> OfBox(const Box& box, const std::array<int, 3>& byRole) {
  Measured<3, 8> measured{{}, box.axis, CornersOfBox(box)};
  for (std::size_t r = 0; r < 3; ++r)
    measured.extents[r] = box.extent[static_cast<std::size_t>(byRole[r])];
  return measured;
}

template <std::size_t Stride>
Result<Measured<3, 8>> MeasureBox(const PointView<Stride>& points, std::string_view method,
                                  double step) {
  if (method == "diameter") {
    const auto box = FindDiameterBox(points);
    if (!box) return AtFirstPoint<3, 8>(points);
    return OfBox(*box, kDiameterBoxByRole);
  }
  if (method == "volume") {
    const auto box = FindLeastVolumeBox(points);
    if (!box) return box.failure();
    if (!box.value()) return AtFirstPoint<3, 8>(points);
    return OfBox(box.value()->box, box.value()->byRole);
  }
  const BoxAxisOrder order = ParseBoxAxisOrder(method);
  return OfBox(SearchBox(points, step, order), order.byRole);
}

template <std::size_t Stride>
Result<Measured<2, 4>> MeasureRectangle(const PointView<Stride>& points, std::string_view method,
                                        double step) {
  std::optional<Rectangle> rectangle;
  if (method == "diameter") {
    rectangle = FindDiameterRectangle(points);
  } else if (method == "area" || method == "width") {
    auto least = FindLeastRectangle(
        points, method == "area" ? RectangleMeasure::kArea : RectangleMeasure::kWidth);
    if (!least) return least.failure();
    rectangle = least.value();
  } else {
    rectangle = SearchRectangle(points, step, method == "sl");
  }
  if (!rectangle) return AtFirstPoint<2, 4>(points);
  const Rectangle& r = *rectangle;
  // u runs along (c, s) and v along (−s, c): rectangle.hpp's frame.
  return Measured<2, 4>{SidesOf(r), std::array<std::array<double, 2>, 2>{{{r.c, r.s}, {-r.s, r.c}}},
                        CornersOfRectangle(r)};
}

// The shared course of box() and rectangle(): the method and step checked as the programs check
// their arguments (before the points), the points read, the measurement made without the GIL.
// measure(points, method, radians) takes the points in either layout and gives a Result. The result
// is the tuple (extents, axes, corners), which the package makes a Box or a Rectangle. The methods
// are the angle searches, which take a step, then those whose programs take none.
template <std::size_t D, std::size_t Corners, class Measure>
py::tuple MeasurePoints(const py::handle& points, const std::string& method, double step,
                        std::initializer_list<std::string_view> searches,
                        std::initializer_list<std::string_view> stepless, double sweepBound,
                        Measure&& measure) {
  bool search = false, known = false;
  std::string names;
  for (const auto& methods : {searches, stepless})
    for (const std::string_view name : methods) {
      known = known || name == method;
      search = search || (name == method && methods.begin() == searches.begin());
      names += (names.empty() ? "'" : ", '") + std::string(name) + "'";
    }
  if (!known) throw py::value_error("method must be one of " + names + ", not '" + method + "'");
  double radians = kDefaultStep;
  if (search) {
    auto parsed = CheckAngleStep(step, sweepBound);
    if (!parsed) RaiseFailure(parsed.failure());
    radians = parsed.value();
  }
  const py::array array = PointArray(points, static_cast<int>(D));
  std::optional<Failure> failure;
  std::optional<PointList> cast;
  const bool inPlace = HasRowsInPlace(array);
  if (!inPlace && !IsFloat64(array) && array.shape(0) != 0) {
    try {
      cast = CastPointList(array, static_cast<int>(D));
    } catch (const std::bad_alloc&) {
      RaiseFailure(Failure(Fault::kMemoryAllocation));
    }
  }
  Measured<D, Corners> measured;
  {
    // The rows read in place stay valid without the GIL: `array` holds a reference to the array,
    // whose memory NumPy neither frees nor moves while a reference is held (resizing in place
    // refuses an array that is referenced). Another thread may write values meanwhile, as it may
    // while a copy is made.
    py::gil_scoped_release released;
    try {
      const auto take = [&](auto&& outcome) {
        if (outcome)
          measured = outcome.value();
        else
          failure = outcome.failure();
      };
      if (inPlace) {
        const auto* rows = static_cast<const double*>(array.data());
        take(measure(RowsOf<D>(rows, static_cast<std::size_t>(array.shape(0))), method, radians));
      } else if (auto list = cast ? Result<PointList>(std::move(*cast))
                                  : ToPointList(array, static_cast<int>(D))) {
        take(measure(PointColumns(list.value()), method, radians));
      } else {
        failure = list.failure();
      }
    } catch (const std::bad_alloc&) {
      failure = Failure(Fault::kMemoryAllocation);
    }
  }
  if (failure) RaiseFailure(*failure);
  return py::make_tuple(Vector(measured.extents),
                        measured.axes ? py::object(Matrix(*measured.axes)) : py::object(py::none()),
                        Matrix(measured.corners));
}

}  // namespace

void AddPointFunctions(py::module_& module) {
  module.def(
      "box",
      [](const py::handle& points, const std::string& method, double step) {
        return MeasurePoints<3, 8>(
            points, method, step, {"lis", "sil", "lsi", "sli"}, {"diameter", "volume"},
            kBoxSweepBound,
            [](const auto& view, auto&&... arguments) { return MeasureBox(view, arguments...); });
      },
      py::arg("points"), py::arg("method") = "lis", py::arg("step") = 1.0,
      "box(points, method, step) -> (extents, axes, corners); see shapemeasure.box.");
  module.def(
      "rectangle",
      [](const py::handle& points, const std::string& method, double step) {
        return MeasurePoints<2, 4>(points, method, step, {"sl", "ls"},
                                   {"diameter", "area", "width"}, kRectangleSweepBound,
                                   [](const auto& view, auto&&... arguments) {
                                     return MeasureRectangle(view, arguments...);
                                   });
      },
      py::arg("points"), py::arg("method") = "sl", py::arg("step") = 1.0,
      "rectangle(points, method, step) -> (extents, axes, corners); see shapemeasure.rectangle.");
}

}  // namespace shapemeasure::python
