// What every part of the checker says: which way a piece of evidence
// points, the evidence itself, and the verdict with all of it.
#ifndef CLUE_H
#define CLUE_H

#include <string>
#include <vector>

enum verdict { made_with, made_without, cannot_tell };

enum pointing { points_with, points_without, points_neither };

// One piece of evidence: which way it points, how strongly (1 weak, 2 fair,
// 3 strong; 0 for a note that weighs nothing), what it is, in words, and
// the name of the rule that found it.
struct clue {
	pointing way;
	int weight;
	std::string text;
	const char *rule = "";
};

struct judgement {
	verdict v;
	std::vector<clue> clues;
};

#endif
