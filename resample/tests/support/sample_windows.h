// Origins and steps for the tests that walk many windows of an axis: positions exact in
// binary fractions (origin 0, steps such as 2 or 0.75), which the table builders compute
// in fixed point, positions that round, and positions at the fixed-point walk's limits.
#pragma once

namespace viru::test {

inline constexpr double kSampleOrigins[] = {0.0,
                                            0.5,
                                            -1.0,
                                            -1.2,
                                            3.25,
                                            -2.5,
                                            0.1,
                                            1.0 / 3,
                                            1000.75,
                                            0x1p29,
                                            -0x1p29,
                                            1.0 / 65536,
                                            0.5 - 1.0 / 65536};
inline constexpr double kSampleSteps[] = {0.25,
                                          0.5,
                                          0.75,
                                          1.0,
                                          1.5,
                                          2.0,
                                          2.5,
                                          3.0,
                                          1.0 / 3,
                                          4.0 / 3,
                                          0.1,
                                          1.0 / 65536,
                                          1.0 + 1.0 / 65536,
                                          3.0 / 65536,
                                          1.0 - 1.0 / 131072};

}  // namespace viru::test
