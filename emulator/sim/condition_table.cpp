/*
 * Turns the words of a scenario line into a condition by comparing them with the table rows of six
 * groups and handing the rest of the line to the chosen row's parse function. Matching only peeks
 * at the reader, so the rows are compared from the same position, and words are taken once a row
 * has been chosen. Rows without a subject are tried before those that follow a ped's or vehicle's
 * name. When no row can be chosen, an exception carries the list of possible beginnings to the
 * writer.
 */
#include "condition_table.h"

#include <algorithm>
#include <sstream>

namespace emu::sim {

namespace {

std::vector<std::string> Words(const char* words) {
    std::vector<std::string> result;
    std::istringstream stream(words);
    std::string word;
    while (stream >> word) result.push_back(word);
    return result;
}

// `ahead` counts words past the reader's position, 0 being the next one. A "*" asks only that a
// word is there: with 3 words remaining it matches at ahead 2 but not at ahead 3.
bool WordMatches(const LineReader& reader, const std::string& word, size_t ahead) {
    if (word == "*") return reader.Remaining() > ahead;
    std::istringstream alternatives(word);
    std::string alternative;
    while (std::getline(alternatives, alternative, '|'))
        if (reader.PeekWord(alternative.c_str(), ahead)) return true;
    return false;
}

// How many of the row's words the line holds from `ahead` on, one after the other.
size_t MatchLength(const LineReader& reader, const ConditionRow& row, size_t ahead, bool& whole) {
    const std::vector<std::string> words = Words(row.words);
    // Counting stops at the first word that differs. A row "window * open" held against: window
    // "RG" text, gives 2 with `whole` false.
    for (size_t i = 0; i < words.size(); ++i) {
        if (!WordMatches(reader, words[i], ahead + i)) {
            whole = false;
            return i;
        }
    }
    whole = true;
    return words.size();
}

// Stops at the "*" because the row's parse function starts reading there. Words behind the "*"
// were compared during matching but are still in the reader for that function.
void TakeLeadingWords(LineReader& reader, const ConditionRow& row) {
    for (const std::string& word : Words(row.words)) {
        if (word == "*") return;
        reader.Word("a word");
    }
}

// The pointers lead into the vectors the group functions return by reference, and a parsed
// condition keeps one of them, so those vectors must stay alive and unchanged as long as
// conditions are in use. The group order also decides ties in LongestMatch.
std::vector<const ConditionRow*> AllRows() {
    std::vector<const ConditionRow*> rows;
    for (const auto* group : {&ScreenConditionRows(), &WorldConditionRows(), &RecordConditionRows(),
                              &SoundAndRadarConditionRows(), &RadioAndClipConditionRows(), &SceneConditionRows()})
        for (const ConditionRow& row : *group) rows.push_back(&row);
    return rows;
}

// The row the line holds all words of, the longest such; failing that the row whose first words
// it holds, so that its parse tells the writer which word is wrong.
const ConditionRow* LongestMatch(const LineReader& reader, bool named, bool partial) {
    const ConditionRow* best = nullptr;
    const ConditionRow* started = nullptr;
    size_t bestLength = 0, startedLength = 0;
    for (const ConditionRow* row : AllRows()) {
        // Skips the rows of the other kind: those without a subject when a name leads the line,
        // those with a subject when none does.
        if ((row->subject == ConditionSubject::None) == named) continue;
        bool whole = false;
        // For a named line word 0 is the name itself, so the row's words are compared from word 1
        // on.
        const size_t length = MatchLength(reader, *row, named ? 1 : 0, whole);
        // Length is counted in words, "*" included. If rows "widget" and "widget * visible" both
        // fit a line, they score 1 and 3 and the second wins. The strict comparison keeps the
        // earlier row on a tie and leaves out a match of length 0.
        if (whole && length > bestLength) {
            best = row;
            bestLength = length;
        } else if (!whole && length > startedLength) {
            started = row;
            startedLength = length;
        }
    }
    // A whole match wins over a partial one even if the partial one held more words. Without
    // either the result is null.
    return best ? best : partial ? started : nullptr;
}

// The rows' words up to their first "*", each once: "bottom line, top line, widget, ...".
std::string Usages(bool named) {
    std::vector<std::string> seen;
    std::string usages;
    for (const ConditionRow* row : AllRows()) {
        if ((row->subject == ConditionSubject::None) == named) continue;
        std::string leading;
        for (const std::string& word : Words(row->words)) {
            if (word == "*") break;
            leading += (leading.empty() ? "" : " ") + word;
        }
        // Rows that differ only after the "*" share the same beginning, so repeats are dropped.
        // The linear search over a vector keeps the table's order in the message.
        if (std::find(seen.begin(), seen.end(), leading) != seen.end()) continue;
        seen.push_back(leading);
        usages += (usages.empty() ? "" : ", ") + leading;
    }
    return usages;
}

// Matching looks at words alone, so whether the name belongs to the kind of entity the row is
// about is left to this step.
void RequireSubject(const ConditionRow& row, const Declared& declared, const std::string& name) {
    switch (row.subject) {
        case ConditionSubject::Ped: RequirePed(declared, name); return;
        case ConditionSubject::Vehicle: RequireVehicle(declared, name); return;
        case ConditionSubject::PedOrVehicle: RequireEntity(declared, name); return;
        case ConditionSubject::None: return;
    }
}

}  // namespace

Condition ParseCondition(LineReader& reader, const Declared& declared) {
    Condition condition;
    condition.negated = reader.TakeWord("no");
    // The name is only peeked at here, because LongestMatch still needs it in place as word 0.
    const std::string name = reader.PeekText();
    const bool named = !name.empty() && declared.Knows(name);
    // A partial match is refused when the line begins with a declared name. With a car named
    // "radar", the line "radar engine off" would otherwise stick to a row that merely starts with
    // "radar" instead of reaching the rows about vehicles. A row that fits whole still wins over
    // the name.
    if (const ConditionRow* row = LongestMatch(reader, false, !named)) {
        condition.row = row;
        TakeLeadingWords(reader, *row);
        row->parse(reader, condition, declared);
        return condition;
    }
    if (named) {
        const ConditionRow* row = LongestMatch(reader, true, true);
        if (!row) {
            // Taking the name first moves the reader on, so that Found() in the message speaks of
            // what follows the name.
            reader.Word("a name");
            throw std::runtime_error("expected one of " + Usages(true) + " after " + name + reader.Found());
        }
        // From here the steps follow the order of the line: the name, the row's leading words,
        // then whatever its parse function reads. The subject check sits before that, so it comes
        // ahead of any complaint about the rest.
        condition.row = row;
        condition.name = reader.Word("a name");
        RequireSubject(*row, declared, condition.name);
        TakeLeadingWords(reader, *row);
        row->parse(reader, condition, declared);
        return condition;
    }
    throw std::runtime_error("unknown condition" + reader.Found() + " (one of " + Usages(false) +
                             ", or the name of a ped or vehicle followed by one of " + Usages(true) + ")");
}

std::string ConditionUsages() {
    std::string usages;
    for (const ConditionRow* row : AllRows())
        usages += std::string(row->subject == ConditionSubject::None ? "" : "NAME ") + row->usage + "\n";
    return usages;
}

// The order of the words is fixed: "starting key abc" gives a Start match on the translation of
// abc, while "key starting" would take "starting" as the key. Without either leading word the
// match kind keeps its default.
TextPattern ParseTextPattern(LineReader& reader, const char* what) {
    TextPattern pattern;
    if (reader.TakeWord("starting"))
        pattern.match = TextMatch::Start;
    else if (reader.TakeWord("containing"))
        pattern.match = TextMatch::Part;
    if (reader.TakeWord("key")) {
        pattern.keyOnly = true;
        pattern.text = reader.Word("a text key");
        return pattern;
    }
    pattern.text = reader.QuotedText(what);
    return pattern;
}

// One of the two signs must be there. "> 5" stores greater as true and 5 in x, and "< 5" differs
// only in greater being false.
void ParseComparison(LineReader& reader, Condition& condition, const char* what) {
    condition.greater = reader.TakeWord(">");
    if (!condition.greater) reader.RequireWord("<");
    condition.x = reader.Float(what);
}

}  // namespace emu::sim
