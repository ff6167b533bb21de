/*
 * Wraps each calculation-tag export in a call that takes plain texts and gives back plain texts.
 * Every argument is held by a local Value, so it outlives the export's call and is freed on
 * return. The exports take their arguments by position and every get() has the same type, so a
 * swapped pair would still compile; readCalc's order also differs from that of the other two.
 */
#include "calc_support.h"

#include "zentrel/zentrel.h"

namespace admin {

Answer createCalc(const Calc& calc) {
    Value node(calc.node), reserved, definition(calc.definition), name(calc.name),
        description(calc.description), valueFormat(calc.valueFormat), script(calc.script),
        units(calc.units), plantArea(calc.plantArea), stepped(calc.stepped);
    // Copies, because calc is const and the export is given pointers to non-const doubles. With
    // limitsGiven false both pointers are null, so one limit cannot be left out alone.
    double minimum = calc.graphMinimum, maximum = calc.graphMaximum;
    return take(CreateCalcTag(node.get(), reserved.get(), definition.get(), name.get(),
                              description.get(), valueFormat.get(), script.get(), units.get(),
                              plantArea.get(), calc.limitsGiven ? &minimum : nullptr,
                              calc.limitsGiven ? &maximum : nullptr, stepped.get()));
}

// calc.definition is ignored here, so one Calc can create a tag and then, with some fields
// changed, update it.
Answer updateCalc(const Calc& calc) {
    Value node(calc.node), reserved, name(calc.name), description(calc.description),
        valueFormat(calc.valueFormat), script(calc.script), units(calc.units),
        plantArea(calc.plantArea), stepped(calc.stepped);
    double minimum = calc.graphMinimum, maximum = calc.graphMaximum;
    return take(UpdateCalcTag(node.get(), reserved.get(), name.get(), description.get(),
                              valueFormat.get(), script.get(), units.get(), plantArea.get(),
                              calc.limitsGiven ? &minimum : nullptr,
                              calc.limitsGiven ? &maximum : nullptr, stepped.get()));
}

ReadBack readCalc(const Arg& nameText, const Arg& nodeText) {
    // The out values start as VT_EMPTY, so one the export never fills reads back as "<type 0>".
    Value node(nodeText), reserved, name(nameText), description, graphMinimum, graphMaximum,
        stepped, valueFormat, plantArea, units, script;
    ReadBack read;
    read.answer = take(ReadCalcTagFields(node.get(), reserved.get(), name.get(),
                                         description.get(), graphMinimum.get(),
                                         graphMaximum.get(), stepped.get(), valueFormat.get(),
                                         plantArea.get(), units.get(), script.get()));
    // Read whatever the answer was, so a test can also see what a failed call left in the out
    // values.
    read.description = textOf(*description);
    read.graphMinimum = textOf(*graphMinimum);
    read.graphMaximum = textOf(*graphMaximum);
    read.stepped = textOf(*stepped);
    read.valueFormat = textOf(*valueFormat);
    read.plantArea = textOf(*plantArea);
    read.units = textOf(*units);
    read.script = textOf(*script);
    return read;
}

std::string scriptOf(size_t length) {
    std::string script;
    // Letters repeat every 26 characters: index 80 gives 80 % 26 = 2, a 'c'. A lost or shifted
    // character shows up unless the shift is a multiple of 26.
    for (size_t i = 0; i < length; ++i) script += static_cast<char>('a' + i % 26);
    return script;
}

}  // namespace admin
