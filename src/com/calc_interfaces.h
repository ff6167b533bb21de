// The host calculation engine's COM interfaces, as far as the library calls them. Every
// operation sits at its fixed slot of the virtual table (the three IUnknown and four IDispatch
// entries are slots 0 to 6); the slots the library never calls are reserved placeholders, so a
// host written in C as a table of function pointers indexed by slot works unchanged. No
// virtual destructor: it would add slots.
#ifndef COM_CALC_INTERFACES_H
#define COM_CALC_INTERFACES_H

#include "platform/com_base.h"

// Declared ahead because the signatures below refer to each other before the definitions:
// ICalculation names IParameterCollection, IFormulaDefinition and ICalcParameter, and
// IFormulaDefinition points back to ICalculation. Pointers to an incomplete type are enough for
// that.
struct ICalculation;
struct IFormulaDefinition;
struct IParameterCollection;
struct ICalcParameter;
struct ICalcValue;

// QueryInterface compares all 16 bytes, so one wrong digit makes an object answer that it lacks
// the interface. This id and the next differ only in the last byte of their first group, EF
// against F1, and are easily mixed up.
inline constexpr IID IID_ICalculation = {0x3C8B53EF, 0xE39D, 0x11D2, {0xB9, 0x03, 0x00, 0x80, 0x5F, 0x71, 0x2C, 0x95}};
// The id to ask for on what IParameterCollection::Item gives, since that call hands out a plain
// IUnknown.
inline constexpr IID IID_ICalcParameter = {0x3C8B53F1, 0xE39D, 0x11D2, {0xB9, 0x03, 0x00, 0x80, 0x5F, 0x71, 0x2C, 0x95}};
// Belongs to another family of ids than the two above, so it cannot be derived from them by
// counting on.
inline constexpr IID IID_ICalcValue = {0x56E03120, 0xF961, 0x11D4, {0x97, 0x6B, 0x00, 0x08, 0xC7, 0xA0, 0xE7, 0xAD}};

// Directions reported by ICalcParameter::get_Direction.
inline constexpr SHORT kDirectionInput = 1;
// The values combine as bits: 1 | 2 is 3, so `direction & kDirectionOutput` is nonzero for 2 and 3
// and zero for 1. A comparison with == would miss the parameters that go both ways.
inline constexpr SHORT kDirectionOutput = 2;
// Equals kDirectionInput | kDirectionOutput. A parameter of this direction has to be considered on
// both sides, when inputs are given and when results are fetched.
inline constexpr SHORT kDirectionInputOutput = 3;

// The order of declaration is the binary contract. The compiler numbers the methods on from
// IDispatch's last entry, slot 6, so the first one here is slot 7. Adding, removing or moving one
// line shifts every later call to a neighbouring function of the host, without any compile error.
// Overloading a name is also to be avoided, since some compilers then place the overloads in
// another order than they are written.
struct ICalculation : IDispatch {
    // A placeholder's number is its slot, which makes a gap or a duplicate visible when lines are
    // edited. Its empty parameter list is no statement about the host's real function: under
    // 32-bit stdcall the callee removes the arguments, so calling a slot through a wrong signature
    // unbalances the stack. To use one, replace the line in place with the true signature.
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    // By COM's rule the BSTR that comes back belongs to the caller, who frees it with
    // SysFreeString. BstrHolder::out() supplies a pointer of this kind and frees the text
    // afterwards.
    virtual HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* message) = 0;  // slot 33
    // A BSTR passed in stays the caller's: the host copies what it wants to keep, and the caller
    // frees its own after the call.
    virtual HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR message) = 0;  // slot 34
    // LONG is 32 bits on Windows in 64-bit builds too, so the variable pointed to must be a LONG
    // and not a pointer-sized integer.
    virtual HRESULT STDMETHODCALLTYPE get_ErrorPosition(LONG* position) = 0;  // slot 35
    virtual HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG position) = 0;  // slot 36
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved45() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved51() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved55() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
    // The collection comes back with a reference counted for the caller, who must call Release on
    // it once done. The 22 placeholders from Reserved37 to Reserved58 are what brings this method
    // to slot 59.
    virtual HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection** collection) = 0;  // slot 59
    virtual HRESULT STDMETHODCALLTYPE Reserved60() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved61() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved62() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved64() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved65() = 0;
    // Gives the parameter already typed, so no QueryInterface is needed as it is after
    // IParameterCollection::Item. The reference received is the caller's to release.
    virtual HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** parameter) = 0;  // slot 66
    virtual HRESULT STDMETHODCALLTYPE Reserved67() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved68() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved69() = 0;
    // Takes no arguments, so nothing of a run's inputs or results shows in the signature: values
    // are exchanged through the parameter objects, with ICalcParameter::SetValue and GetValue. The
    // HRESULT is the only direct answer.
    virtual HRESULT STDMETHODCALLTYPE Execute() = 0;  // slot 70
    virtual HRESULT STDMETHODCALLTYPE Reserved71() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved72() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved73() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved74() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved75() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved76() = 0;
    // The first step of a chain: the definition received here yields an ICalculation through
    // IFormulaDefinition::GetInstance. Each of the two objects carries its own reference to
    // release. `several` is a second output, a full LONG rather than a one-byte bool, so the
    // variable behind it must have that size.
    virtual HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition, LONG* several) = 0;  // slot 77
    virtual HRESULT STDMETHODCALLTYPE Reserved78() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved79() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved80() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved81() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved82() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved83() = 0;
    // The highest slot declared for this interface; kCalculationLastSlot has to be raised with it
    // if a later one is added. It is a method of the engine's own, separate from IUnknown's
    // Release at slot 2.
    virtual HRESULT STDMETHODCALLTYPE EndUse() = 0;  // slot 84
};

// Only slot 83 is called here. The 76 placeholders from 7 to 82 exist solely to put GetInstance at
// its place, 83 * 8 = 664 bytes into the table in a 64-bit build and 83 * 4 = 332 bytes in a
// 32-bit one.
struct IFormulaDefinition : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved45() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved51() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved55() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved59() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved60() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved61() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved62() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved64() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved65() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved66() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved67() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved68() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved69() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved70() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved71() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved72() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved73() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved74() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved75() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved76() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved77() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved78() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved79() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved80() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved81() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved82() = 0;
    // The counterpart of ICalculation::FindFormula: it turns a definition into an ICalculation,
    // whose reference the caller releases. `reserved` has to stay in the signature even though it
    // has no named use, because the host's function expects three arguments, the object included.
    virtual HRESULT STDMETHODCALLTYPE GetInstance(ICalculation** instance, LONG reserved) = 0;  // slot 83
};

// A walk over the parameters reads get_Count and then calls Item for each index. No interface id
// is declared for this type; pointers to it arrive already typed from
// ICalculation::get_Parameters.
struct IParameterCollection : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    // Slot 8 and not 7: the placeholder before it must stay, or the count would be asked of a
    // different function.
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;  // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    // The item arrives as IUnknown, whose table is only guaranteed up to slot 2. Casting it to
    // ICalcParameter would read slots that this pointer need not have, so it goes through
    // QueryInterface with IID_ICalcParameter. That gives a second reference, and both are to be
    // released.
    virtual HRESULT STDMETHODCALLTYPE Item(LONG index, IUnknown** item) = 0;  // slot 13
};

// The widest of the tables, with methods in use from slot 9 to slot 104. They fall into groups:
// what the parameter is (name, direction, default), host integers and texts attached to it, its
// value with level, status and time, and a record reference.
struct ICalcParameter : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() = 0;
    // The VARIANT should be set up with VariantInit before the call and cleared with VariantClear
    // after it, since it may come back holding a BSTR or an object. A value already in it is not
    // freed by a callee that treats it as pure output.
    virtual HRESULT STDMETHODCALLTYPE get_DefaultValue(VARIANT* value) = 0;  // slot 9
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    // Fills 16 bits only. Compare the result with the kDirection constants, which are SHORT as
    // well.
    virtual HRESULT STDMETHODCALLTYPE get_Direction(SHORT* direction) = 0;  // slot 21
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    // The letters do not follow the slots: B sits here at 27 and 28, while A comes much later at
    // 65 and 66. Sorting the pairs by name would swap two integers of identical signature, which
    // no compiler would notice.
    virtual HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG* value) = 0;  // slot 27
    virtual HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG value) = 0;  // slot 28
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved45() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved51() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
    // The four text pairs are not evenly spaced: 55/56, 59/60, 61/62 and 75/76. The slot of one
    // cannot be computed from its number, so each has to be taken from its line. The getters hand
    // over a BSTR for the caller to free.
    virtual HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) = 0;  // slot 55
    virtual HRESULT STDMETHODCALLTYPE put_HostText1(BSTR text) = 0;  // slot 56
    virtual HRESULT STDMETHODCALLTYPE Reserved57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
    // Two placeholders separate this pair from the first text, whereas the third text follows
    // directly at slot 61.
    virtual HRESULT STDMETHODCALLTYPE get_HostText2(BSTR* text) = 0;  // slot 59
    virtual HRESULT STDMETHODCALLTYPE put_HostText2(BSTR text) = 0;  // slot 60
    virtual HRESULT STDMETHODCALLTYPE get_HostText3(BSTR* text) = 0;  // slot 61
    virtual HRESULT STDMETHODCALLTYPE put_HostText3(BSTR text) = 0;  // slot 62
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved64() = 0;
    // The same types as the B pair at slots 27 and 28, so a mix-up of the two compiles and shows
    // only in the data.
    virtual HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG* value) = 0;  // slot 65
    virtual HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG value) = 0;  // slot 66
    virtual HRESULT STDMETHODCALLTYPE Reserved67() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved68() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved69() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved70() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved71() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved72() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved73() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved74() = 0;
    // Twelve placeholders, Reserved63 and 64 and then Reserved67 to 74 with the A pair's two slots
    // between them, lie between the third text and this one.
    virtual HRESULT STDMETHODCALLTYPE get_HostText4(BSTR* text) = 0;  // slot 75
    virtual HRESULT STDMETHODCALLTYPE put_HostText4(BSTR text) = 0;  // slot 76
    virtual HRESULT STDMETHODCALLTYPE Reserved77() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved78() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved79() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved80() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved81() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved82() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved83() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved84() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved85() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved86() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved87() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved88() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved89() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved90() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved91() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved92() = 0;
    // Read-only as far as this table goes: slot 94 after it is a placeholder, not a declared
    // setter. The BSTR received is the caller's to free.
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;  // slot 93
    virtual HRESULT STDMETHODCALLTYPE Reserved94() = 0;
    // All four arguments go by address although they are inputs, so each needs a variable of
    // exactly its type; the VARIANT and what it holds remain the caller's to clear. The setter
    // comes before the getter here, the reverse of the get_/put_ pairs.
    virtual HRESULT STDMETHODCALLTYPE SetValue(VARIANT* value, SHORT* level, SHORT* status, DATE* timestamp) = 0;  // slot 95
    // Has the same signature as SetValue one slot earlier, so exchanging the two lines would still
    // compile and turn each read into a write. The VARIANT needs VariantInit before and
    // VariantClear after. DATE is a double counted in days, in which 0.25 is six hours.
    virtual HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value, SHORT* level, SHORT* status, DATE* timestamp) = 0;  // slot 96
    // Here too the writer precedes the reader, and both take three LONG pointers: a swapped order
    // would overwrite the reference that a caller meant to read.
    virtual HRESULT STDMETHODCALLTYPE PutRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) = 0;  // slot 97
    // Record id and field tag come back as a pair of 32-bit numbers, together with a third LONG
    // that must have a place to go as well.
    virtual HRESULT STDMETHODCALLTYPE GetRecordRef(LONG* recordId, LONG* fieldTag, LONG* third) = 0;  // slot 98
    virtual HRESULT STDMETHODCALLTYPE Reserved99() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved100() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved101() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved102() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved103() = 0;
    // A LONG rather than a C++ bool: a one-byte variable behind this pointer would be overrun by
    // three bytes.
    virtual HRESULT STDMETHODCALLTYPE get_WrittenByFormula(LONG* written) = 0;  // slot 104
};

// Carries the same four items as ICalcParameter's GetValue and SetValue, but one per call, so
// reading a complete value takes four calls, each with its own HRESULT. There are no placeholders:
// the table is filled from slot 7 to 14, getters at odd slots and setters at even ones.
struct ICalcValue : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;  // slot 7
    // The VARIANT is passed by value, unlike the pointer that SetValue takes. A host table written
    // in C must declare it the same way, or the argument layout no longer matches in a 32-bit
    // build, where the whole 16 bytes are pushed. The caller still clears its own VARIANT.
    virtual HRESULT STDMETHODCALLTYPE put_Value(VARIANT value) = 0;  // slot 8
    virtual HRESULT STDMETHODCALLTYPE get_Level(SHORT* level) = 0;  // slot 9
    virtual HRESULT STDMETHODCALLTYPE put_Level(SHORT level) = 0;  // slot 10
    virtual HRESULT STDMETHODCALLTYPE get_Status(SHORT* status) = 0;  // slot 11
    virtual HRESULT STDMETHODCALLTYPE put_Status(SHORT status) = 0;  // slot 12
    virtual HRESULT STDMETHODCALLTYPE get_Timestamp(DATE* timestamp) = 0;  // slot 13
    virtual HRESULT STDMETHODCALLTYPE put_Timestamp(DATE timestamp) = 0;  // slot 14
};

// The last slot of each interface, for hosts and tests that build tables by slot number.
inline constexpr int kCalculationLastSlot = 84;
// The last slot, not a count: a table needs one entry more, here 84 for slots 0 to 83.
inline constexpr int kFormulaDefinitionLastSlot = 83;
inline constexpr int kParameterCollectionLastSlot = 13;
// An array for this interface takes 105 entries. One sized by this constant alone would lack the
// place of get_WrittenByFormula, which is slot 104 itself.
inline constexpr int kCalcParameterLastSlot = 104;
// Checks by counting: seven inherited entries and eight own methods make 15, slots 0 to 14.
inline constexpr int kCalcValueLastSlot = 14;

#endif
