// Tick steps and label layouts of the window back end's axes: j06rtic chooses a step of 0.2,
// 0.5, 1 or 2 times a power of ten for a range; tics lists the tick values of an axis and the
// width, decimals and format of its labels.
#pragma once

#include <string>
#include <vector>

namespace pelmo {

// What j06rtic finds for a range.
struct TickStep {
  double step = 0.0;
  double first = 0.0;
  double last = 0.0;
  int exponent = 0;  // decimal exponent of the larger end (+1 and -1 become 0)
  int count = 0;
  int digits = 0;
  int flag = 0;  // error flag of the integer-part service
};

// The tick step of the range low..high (low < high): the first and last tick, their count,
// the decimal exponent and digits of the labels.
TickStep j06rtic(double low, double high);

// The ticks and label layout of one axis.
struct AxisTicks {
  std::vector<double> values;  // ticks, in the units of the limits given to tics
  int width = 0;               // label width in characters
  int decimals = 0;
  std::string format;  // "(Fw.d)", blank-padded to 20 characters
};

// The ticks of an axis whose limits the caller has divided by 10^exponent. A step of 0 asks
// for the automatic label step; with |exponent| > 2 the caller's step is divided by
// 10^exponent in place. low and high receive the limits multiplied back by 10^exponent.
AxisTicks tics(double& low, double& high, int exponent, double& step);

}  // namespace pelmo
