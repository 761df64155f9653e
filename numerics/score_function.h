// A score function: a constant and predictor terms summed in a fixed order
// and grouping.
#ifndef NUMERICS_SCORE_FUNCTION_H_
#define NUMERICS_SCORE_FUNCTION_H_

namespace model {

constexpr int kConstantTerm = 0;  // the position of the constant term
constexpr int kMaxScoreTerms = 8;

struct ScoreTerm {
  int position;       // predictor position 2 to 23, or kConstantTerm
  float coefficient;  // for the constant, the constant itself
};

// Terms in evaluation order. With sub_sum, terms 3 and 4 form a sum of
// their own that is added to the sum of terms 1 and 2.
struct ScoreFunction {
  int term_count;
  bool sub_sum;
  ScoreTerm terms[kMaxScoreTerms];
};

}  // namespace model

#endif  // NUMERICS_SCORE_FUNCTION_H_
