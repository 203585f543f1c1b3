// The checks a set-up passes before anything is created: what the image file, the job and the
// colour table can hold. Pure, so that the dialog and the description path refuse the same texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compute/setup.h"

enum class SetupField { name, depth, width, height, minX, maxX, minY, maxY };

struct SetupFieldInfo {
    SetupField field;
    const char* label;    // as the dialog labels it
    const char* keyword;  // as a description file names it
    const char* rule;     // what the text must be
};

// The first field that cannot be computed, in the dialog's order; none when all can.
std::optional<SetupField> FirstInvalidField(const ComputeSetup& setup);
// Every field that cannot be computed, in the dialog's order.
std::vector<SetupField> InvalidFields(const ComputeSetup& setup);
// The set-up's text of a field.
const std::string& FieldText(const ComputeSetup& setup, SetupField field);
const SetupFieldInfo& InfoOf(SetupField field);

// "Horizontal Size must be a whole number from 1 to 65535".
std::string DialogProblem(SetupField field);
// "WIDTH must be a whole number from 1 to 65535".
std::string DescriptionProblem(SetupField field);
// The same, saying what is wrong with the text given for a coordinate: too long, no number, or
// a number that is not finite ("LRY must be a finite number, not nan").
std::string DescriptionProblem(SetupField field, const std::string& text);

// A decimal number without sign, blanks around it allowed; none when it is anything else or
// above max.
std::optional<unsigned> ParseCount(const std::string& text, unsigned max);
// A coordinate: a finite number the run-time reads whole, short enough for its header field.
bool IsCoordinate(const std::string& text);
