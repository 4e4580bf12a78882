// What every part of the checker says: which way a piece of evidence
// points, the evidence itself, and the verdict with all of it.
#ifndef CLUE_H
#define CLUE_H

#include <string>
#include <vector>

enum verdict { made_with, made_without, cannot_tell };

enum pointing { points_with, points_without, points_neither };

// A rule of the checker's, as its table's row begins: its name, its weight
// (3 strong, 2 fair, 1 weak, 0 a note) and, where the row says it in
// words, why it weighs that. A clue names its rule by the row's address.
struct rule_row {
	const char *name;
	int weight;
	const char *reason = nullptr;
};

// One piece of evidence: which way it points, how strongly (1 weak, 2 fair,
// 3 strong; 0 for a note that weighs nothing), what it is, in words, and
// the rule that found it (none for a note of no rule).
struct clue {
	pointing way;
	int weight;
	std::string text;
	const rule_row *rule = nullptr;
};

struct judgement {
	verdict v;
	std::vector<clue> clues;
};

#endif
