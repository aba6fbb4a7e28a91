#pragma once
// A helper for std::visit: a visitor made of lambdas, one per alternative.
// It holds copies of the lambdas and what they capture, nothing else.

namespace kestrova {

// One visitor made of several lambdas, for std::visit over a variant.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace kestrova
