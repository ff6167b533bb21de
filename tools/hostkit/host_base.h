// Default implementations of the host interfaces for the tool, the tests and the benchmarks:
// every slot answers E_NOTIMPL until a derived class overrides it, and objects count their
// references and delete themselves at zero.
#ifndef HOSTKIT_HOST_BASE_H
#define HOSTKIT_HOST_BASE_H

#include <atomic>
#include <string>

#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "hostkit/fault_plan.h"

namespace hostkit {

// Reference counting and QueryInterface for one interface I with the given IID.
template <class I>
class ComObject : public I {
public:
    // A new object starts with one reference, which belongs to whoever made it, so no AddRef
    // follows a new: FormulaDefinition::GetInstance passes its new instance straight to the
    // caller, who ends that reference with Release.
    ComObject() = default;
    // Release deletes through this class, so the destructor has to be virtual for the derived one
    // to run. Without that, a FormulaInstance would go without releasing its parameters or
    // lowering the live count.
    virtual ~ComObject() = default;
    // A copy would need a count of its own, because the holders of the first object know nothing
    // of the second. Objects are therefore shared by pointer and AddRef, not by value.
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Answers for three identities with one and the same pointer: IUnknown, IDispatch and whatever
    // interfaceId() names in the derived class. An object found through IDispatch still answers
    // E_NOTIMPL to the four IDispatch methods below, so callers have to go on through the methods
    // of I.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // This test comes first because both outcomes below write through the pointer.
        if (object == nullptr) return E_POINTER;
        // interfaceId() is virtual, so this one body serves each derived base with that base's own
        // IID.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch) ||
            IsEqualGUID(iid, interfaceId())) {
            *object = static_cast<I*>(this);
            // The pointer handed out is a reference of its own: an object with count 1 has count 2
            // after a successful query, and the caller owes one Release for it.
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        // The out pointer has been set to null by now, so a caller that tests the pointer and not
        // the HRESULT also sees that it got nothing. The count is unchanged on this path.
        return E_NOINTERFACE;
    }
    // Returns the count after the increment, taken from the same atomic step, so the result fits
    // this call even when another thread changes the count at once.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Gives up one reference and deletes the object with the last one. An object that is not made
    // with new, such as one on the stack, must keep its first reference to the end: with balanced
    // AddRef and Release calls its count goes 1, 2, 1 and never reaches the delete.
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because references_ is gone after the delete and must not
        // be read again for the return value. Testing the decrement's own result also means that
        // just one of several releasing threads sees zero.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // A reading for checks on leaked references: 1 means that only the first holder is left. With
    // other threads at work the number may be out of date as soon as it is returned.
    ULONG references() const { return references_; }

    // The four IDispatch methods refuse their work and write none of their out parameters. Calls
    // by name or dispatch id are not available on these objects, so a caller works through the
    // interface's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // The array of ids is left as the caller had it, so the HRESULT must be tested before an id is
    // used.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Neither the result VARIANT nor the exception record is filled in, so there is nothing for
    // the caller to clear after this answer.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    // The IID that QueryInterface accepts besides IUnknown and IDispatch. A base that does not
    // override this keeps IID_NULL, and a query for its real interface then ends in E_NOINTERFACE;
    // its objects have to be passed on as typed pointers, as FormulaLibraries::find does with
    // definitions.
    virtual const IID& interfaceId() const { return IID_NULL; }

private:
    // Begins at 1 for the maker's reference. Only the count is atomic: the other members of
    // derived objects get no protection against use from several threads.
    std::atomic<ULONG> references_{1};
};

// Gives each method of ICalculation a body, so a derived class can be instantiated after
// overriding only what it needs. The numbers run on through the named methods: IUnknown and
// IDispatch have seven, 0 to 6, so the first here is 7, and the four error methods after
// Reserved32 take 33 to 36 before Reserved37. The call order in memory comes from the interface's
// declaration; moving lines here changes nothing, and override makes a changed signature fail to
// compile.
class CalculationBase : public ComObject<ICalculation> {
public:
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved25() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved27() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved28() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
    // The four error methods are answered properly by ReportingCalculation. A class derived
    // straight from this one drops what the library reports, as the puts store nothing.
    HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ErrorPosition(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved37() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved38() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved39() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved40() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved41() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved42() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved43() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved44() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved45() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved46() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved47() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved48() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved49() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved50() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved51() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved52() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved53() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved54() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved55() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved56() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved57() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved58() override { return E_NOTIMPL; }
    // The collection pointer is not set to null here, unlike in a call that a fault plan makes
    // fail, so callers should start with a null pointer or test the HRESULT. FormulaInstance
    // overrides this with a new list for each call.
    HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved60() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved61() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved62() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved63() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved64() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved65() override { return E_NOTIMPL; }
    // E_NOTIMPL says that the calculation has no parameters to look up at all. FormulaInstance
    // answers an unknown name differently, with E_FAIL and a null pointer.
    HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR, ICalcParameter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved67() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved68() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved69() override { return E_NOTIMPL; }
    // FormulaInstance is the calculation here that runs a script by this call. A
    // ReportingCalculation without an override cannot be executed; it is a place for errors to be
    // put.
    HRESULT STDMETHODCALLTYPE Execute() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved71() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved72() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved73() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved74() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved75() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved76() override { return E_NOTIMPL; }
    // Leaves both out parameters untouched. WithFormulas replaces this even when it has no
    // libraries, and then answers E_FAIL with the definition null and the flag 0, so a lookup ends
    // in a definite not found.
    HRESULT STDMETHODCALLTYPE FindFormula(BSTR, IFormulaDefinition**, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved78() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved79() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved80() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved81() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved82() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved83() override { return E_NOTIMPL; }
    // FormulaInstance counts these calls in its formula's shared state. The call is separate from
    // Release: it gives up no reference.
    HRESULT STDMETHODCALLTYPE EndUse() override { return E_NOTIMPL; }

protected:
    // Lets a caller that holds only an IUnknown or IDispatch pointer get back to ICalculation
    // through QueryInterface.
    const IID& interfaceId() const override { return IID_ICalculation; }
};

// A calculation that keeps the error message and position the library puts.
class ReportingCalculation : public CalculationBase {
public:
    // The start position is what get_ErrorPosition returns until the library puts another, so a
    // caller can pass a value that tells it whether a position was put.
    explicit ReportingCalculation(LONG startPosition = 0) : position(startPosition) {}

    // Being empty is the sign of success: FormulaInstance::Execute clears the text before the run
    // and returns S_OK only if it is still empty afterwards. Anything that stores a text here
    // during a run makes that run fail.
    std::string message;  // empty after a put of null
    // Independent of the message: neither a put of a text nor the clearing in Execute resets it.
    // After a failed run and then a good one it still holds the position from the failed run, so
    // read it only when there is a message.
    LONG position;
    // Counts put calls, including puts of null and those whose conversion failed. It is not reset
    // between runs: two runs with one put each leave 2.
    int messagePuts = 0;

    // Keeps the last text put, replacing an earlier one. There is no fault point here, so an
    // active plan neither counts this call nor makes it fail, and error reports still arrive while
    // other calls are being failed.
    HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR text) override {
        // Declared outside the try so that the conversion and the handler both run with the host's
        // depth raised: an allocation that fails in here is then charged to the host and not to
        // the library.
        const HostSide host;
        // Counted before the conversion, so a put that runs out of memory is still seen as a put.
        ++messagePuts;
        // No exception may cross back into the library.
        try {
            // The assignment happens only after the conversion has succeeded; if that throws, the
            // old text is still there until the handler replaces it.
            message = ansiFromBstr(text);
        } catch (...) {
            // Short enough not to allocate; an error must not pass for a clean script.
            message = "Memory Full";
            // The same answer goes out for whatever was thrown. Even if the library ignores it,
            // the text stored above is not empty, so Execute still returns E_FAIL.
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    // With no message the answer is S_OK and a null BSTR, which by COM convention stands for an
    // empty text, so callers must accept null as a success. Otherwise each call makes a new BSTR,
    // which the caller has to free.
    HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* text) override {
        const HostSide host;
        if (text == nullptr) return E_POINTER;
        *text = message.empty() ? nullptr : bstrFromAnsi(message.c_str(), message.size());
        return S_OK;
    }
    // Stores the number as given, with no range check. It needs no HostSide mark because nothing
    // in it can allocate or throw, and it may come before or after the message, as the two are
    // kept apart.
    HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG value) override {
        position = value;
        return S_OK;
    }
    // Returns the start position when none was put, with S_OK in both cases, so the HRESULT does
    // not tell whether there was an error.
    HRESULT STDMETHODCALLTYPE get_ErrorPosition(LONG* value) override {
        if (value == nullptr) return E_POINTER;
        *value = position;
        return S_OK;
    }
};

// Bodies for each method of IFormulaDefinition, of which FormulaDefinition overrides only
// GetInstance. interfaceId() is not overridden, so these objects are found by QueryInterface as
// IUnknown and IDispatch but not under their own interface's IID.
class FormulaDefinitionBase : public ComObject<IFormulaDefinition> {
public:
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved25() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved27() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved28() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved33() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved34() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved35() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved36() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved37() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved38() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved39() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved40() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved41() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved42() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved43() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved44() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved45() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved46() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved47() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved48() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved49() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved50() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved51() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved52() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved53() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved54() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved55() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved56() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved57() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved58() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved59() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved60() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved61() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved62() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved63() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved64() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved65() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved66() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved67() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved68() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved69() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved70() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved71() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved72() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved73() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved74() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved75() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved76() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved77() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved78() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved79() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved80() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved81() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved82() override { return E_NOTIMPL; }
    // A caller has three outcomes to tell apart: an error such as this one, with the pointer
    // untouched; S_OK with a null pointer, which FormulaDefinition gives while its formula is
    // running; and S_OK with an instance that the caller must release.
    HRESULT STDMETHODCALLTYPE GetInstance(ICalculation**, LONG) override { return E_NOTIMPL; }
};

// Bodies for IParameterCollection, whose two named methods ParameterList overrides. As with the
// formula definitions, the IID stays IID_NULL, so the collection is handed on as a typed pointer
// by get_Parameters.
class ParameterCollectionBase : public ComObject<IParameterCollection> {
public:
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    // The count is not written, so a loop must not use it after this answer. ParameterList
    // includes the return value: a formula with two parameters of its own gives 3.
    HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    // In ParameterList the index starts at 1, so for a count of 3 the valid ones are 1, 2 and 3,
    // while 0 and 4 give E_INVALIDARG and null. The item comes as IUnknown with a reference for
    // the caller, who then queries it for the parameter interface.
    HRESULT STDMETHODCALLTYPE Item(LONG, IUnknown**) override { return E_NOTIMPL; }
};

// Bodies for ICalcParameter. Parameter overrides all the named methods, so what still answers
// E_NOTIMPL there are the Reserved ones; a library call that reaches one of those gets an error
// and no data.
class CalcParameterBase : public ComObject<ICalcParameter> {
public:
    HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved8() override { return E_NOTIMPL; }
    // Different from a parameter without a default: Parameter answers that with S_OK and an empty
    // VARIANT, whereas this leaves the caller's VARIANT as it was.
    HRESULT STDMETHODCALLTYPE get_DefaultValue(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved15() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved16() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved18() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Direction(SHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved22() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved25() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
    // The B integer has the numbers 27 and 28 and comes well before A, at 65 and 66, so the
    // letters do not follow the order of the methods.
    HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved33() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved34() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved35() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved36() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved37() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved38() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved39() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved40() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved41() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved42() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved43() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved44() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved45() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved46() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved47() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved48() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved49() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved50() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved51() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved52() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved53() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved54() override { return E_NOTIMPL; }
    // The four texts are not one run of methods: the first pair is 55 and 56, the second and third
    // fill 59 to 62, and the fourth is 75 and 76. They cannot be reached by stepping from the
    // first by a fixed distance.
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostText1(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved57() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved58() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HostText2(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostText2(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HostText3(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostText3(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved63() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved64() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved67() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved68() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved69() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved70() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved71() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved72() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved73() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved74() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HostText4(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_HostText4(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved77() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved78() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved79() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved80() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved81() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved82() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved83() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved84() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved85() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved86() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved87() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved88() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved89() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved90() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved91() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved92() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved94() override { return E_NOTIMPL; }
    // Has the same parameter types as GetValue, so the compiler will not notice if the two are
    // confused. In Parameter each pointer may be null by itself and its part is then left alone; a
    // null VARIANT with a level given changes only the quality.
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT*, SHORT*, SHORT*, DATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(VARIANT*, SHORT*, SHORT*, DATE*) override { return E_NOTIMPL; }
    // Takes pointers although it only reads through them, and has the same types as GetRecordRef.
    // Parameter reads all three without a test, so each must point to a value.
    HRESULT STDMETHODCALLTYPE PutRecordRef(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordRef(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved99() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved100() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved101() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved102() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved103() override { return E_NOTIMPL; }
    // There is no matching put: Parameter sets the mark itself, when SetValue is called while its
    // formula is running, and does not take it back in a later run.
    HRESULT STDMETHODCALLTYPE get_WrittenByFormula(LONG*) override { return E_NOTIMPL; }

protected:
    // Needed because ParameterList::Item hands out IUnknown pointers: without this override a
    // query for IID_ICalcParameter on such an item would end in E_NOINTERFACE.
    const IID& interfaceId() const override { return IID_ICalcParameter; }
};

// Bodies for ICalcValue, which has no Reserved methods. Value, level, status and time each have
// their own get and put here, whereas a parameter moves all four in one GetValue or SetValue call;
// a derived class must expect them to change one at a time.
class CalcValueBase : public ComObject<ICalcValue> {
public:
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT*) override { return E_NOTIMPL; }
    // The VARIANT comes by value, but that copies only the outer structure: a text or object
    // inside still belongs to the caller. An override that keeps the value needs its own copy,
    // made with VariantCopy.
    HRESULT STDMETHODCALLTYPE put_Value(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Level(SHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Level(SHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Status(SHORT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Status(SHORT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Timestamp(DATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Timestamp(DATE) override { return E_NOTIMPL; }

protected:
    // Makes the value object answer a query for ICalcValue, so it can be recognised when it
    // arrives as a plain IDispatch pointer.
    const IID& interfaceId() const override { return IID_ICalcValue; }
};

}  // namespace hostkit

#endif
