// Script error codes, their message formats, and the exception that carries a code from the
// point of error to one of the three catchers (the parse entry, statement execution and the
// run entry).
#ifndef BASE_ERRORS_H
#define BASE_ERRORS_H

#include <cstdint>

// ORDER ERRORS: the numbers reach callers unchanged; kErrorMessages in errors.cpp follows.
enum Errors : int32_t {
    InvalidCharacter = 0,
    ClosingDoubleQuoteMissing = 1,
    ClosingBraceMissing = 2,
    NameTooLong = 3,
    ClosingQuoteMissing = 4,
    CharacterConstantTooLong = 5,
    NumberTooLong = 6,
    InvalidRealNumber = 7,
    InvalidInteger = 8,
    MinutesOutOfRange = 9,
    SecondsOutOfRange = 10,
    Expecting = 11,
    InvalidValueExpression = 12,
    ExpectingTypeExpression = 13,
    InvalidCondition = 14,
    InvalidFunction = 15,
    InvalidParameter = 16,
    InvalidRecordValue = 17,
    InvalidFieldValue = 18,
    InvalidTimestampValue = 19,
    InvalidRealValue = 20,
    InvalidIntegerValue = 21,
    InvalidIndirectColumn = 22,
    FieldNotFound = 23,
    MixedParameters = 24,
    ParameterNameExpected = 25,
    LoopVariableExpected = 26,
    TooManyParameters = 27,
    TooFewParameters = 28,
    ErrorInFormula = 29,
    FormulaNotFound = 30,
    FormulaInSeveralLibraries = 31,
    RecursiveFormulaCall = 32,
    ArrayValueError = 33,
    ArrayPropertyGetError = 34,
    ArrayPropertySetError = 35,
    TrappedException = 36,
    ArrayExpected = 37,
    ObjectExpected = 38,
    PropertyNotFound = 39,
    PropertyReadError = 40,
    PropertyWriteError = 41,
    PropertyConversionError = 42,
    PropertyNameExpected = 43,
    MemoryFull = 44,
    Success = 45,
};

inline constexpr int32_t kErrorCount = 45;

// The printf format of a code's message (up to two %s); "" for Success and unknown codes.
const char* errorMessageFormat(Errors code);

// Thrown by raiseScriptError only.
struct ScriptError {
    Errors code;
};

#endif
