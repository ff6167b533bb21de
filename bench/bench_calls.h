// The hosts of the benchmark's formula and object workloads: one formula and two automation
// objects that live as long as the host, so that a run's figures are the library's cost and
// the host's few unavoidable allocations, which the host counts (hostBlocks): the BSTRs the
// interfaces make it give.
#ifndef BENCH_BENCH_CALLS_H
#define BENCH_BENCH_CALLS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_host.h"
#include "zentrel/zentrel.h"

namespace bench {

// An ASCII name in UTF-16, upper-cased, to give and compare without converting.
class WideName {
public:
    // Each char becomes one UTF-16 unit, so both strings have the same length and only ASCII names
    // convert correctly. "Scale" is kept as "Scale" for copy and as "SCALE" for matches.
    explicit WideName(const std::string& name) {
        for (char c : name) {
            text_.push_back(static_cast<OLECHAR>(c));
            upper_.push_back(static_cast<OLECHAR>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    }
    // Makes a new BSTR in the name's original case, which the caller must free. The block is not
    // counted here, so get_Name adds it to hostBlocks itself.
    BSTR copy() const { return SysAllocStringLen(text_.data(), static_cast<UINT>(text_.size())); }
    // Only the other side is folded, since upper_ was folded once at construction. The length test
    // comes first, so a null name of length 0 is never read when this name is non-empty.
    bool matches(const OLECHAR* other, UINT length) const {
        if (length != upper_.size()) return false;
        for (UINT i = 0; i < length; ++i) {
            OLECHAR u = other[i];
            if (u >= 'a' && u <= 'z') u = static_cast<OLECHAR>(u - 'a' + 'A');
            if (u != upper_[i]) return false;
        }
        return true;
    }

private:
    std::u16string text_;
    std::u16string upper_;
};

// Folds both sides on each call and allocates nothing. A null b must come with length 0, which
// SysStringLen gives for it; a non-empty a then fails on the size before b is read.
inline bool sameAscii(const std::string& a, const OLECHAR* b, UINT length) {
    if (a.size() != length) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        OLECHAR u = b[i];
        if (u >= 'a' && u <= 'z') u = static_cast<OLECHAR>(u - 'a' + 'A');
        // Compared as whole 16-bit units: narrowing u instead would let 0x0141 pass for 'A'
        // (0x41).
        if (static_cast<OLECHAR>(c) != u) return false;
    }
    return true;
}

// A formula's parameter: a BenchParameter with a direction, marked written when its formula
// stores it.
class FormulaParameter : public BenchParameter {
public:
    // wide is built from the base's name, because parameterName has already been moved from by
    // then. The flag behind running is read at each store, so it must outlive the parameter.
    FormulaParameter(std::string parameterName, SHORT parameterDirection, const bool* running)
        : BenchParameter(std::move(parameterName)), direction(parameterDirection), wide(name),
          running_(running) {}
    const SHORT direction;
    const WideName wide;
    // Either 0 or 1: SetValue raises it and BenchFormula::GetInstance puts it back to 0.
    LONG written = 0;

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* text) override {
        ++hostBlocks;
        *text = wide.copy();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Direction(SHORT* result) override {
        *result = direction;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(VARIANT* in, SHORT* inLevel, SHORT* inStatus,
                                       DATE* inTimestamp) override {
        // Values stored before Execute raises the flag are inputs from the caller and leave
        // written alone; only stores made during the run count as the formula's own.
        if (*running_) written = 1;
        return BenchParameter::SetValue(in, inLevel, inStatus, inTimestamp);
    }
    HRESULT STDMETHODCALLTYPE get_WrittenByFormula(LONG* result) override {
        *result = written;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutRecordRef(LONG*, LONG*, LONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HostIntegerA(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HostIntegerB(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_HostIntegerA(LONG* integer) override {
        *integer = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostIntegerB(LONG* integer) override {
        *integer = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HostText1(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HostText2(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HostText3(BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HostText4(BSTR) override { return S_OK; }
    // A null BSTR stands for an empty text, so these getters make no block and leave hostBlocks
    // alone. This one replaces the base's version, which allocates a copy of its text on each
    // call.
    HRESULT STDMETHODCALLTYPE get_HostText1(BSTR* text) override {
        *text = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText2(BSTR* text) override {
        *text = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText3(BSTR* text) override {
        *text = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostText4(BSTR* text) override {
        *text = nullptr;
        return S_OK;
    }

private:
    const bool* running_;
};

// A view of the formula's own vector, held by reference: it owns no parameters, and the vector
// must outlive it.
class FormulaParameters : public hostkit::ParameterCollectionBase {
public:
    explicit FormulaParameters(std::vector<FormulaParameter*>& items) : items_(items) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        *count = static_cast<LONG>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(LONG index, IUnknown** item) override {
        // Indexes run from 1, so 1 gives items_[0], which is the ReturnValue that BenchFormula
        // puts first.
        FormulaParameter* parameter = items_[static_cast<size_t>(index - 1)];
        parameter->AddRef();
        *item = static_cast<ICalcParameter*>(parameter);
        return S_OK;
    }

private:
    std::vector<FormulaParameter*>& items_;
};

// The one formula, its one instance, reused: handed out while it is not running.
class BenchFormula : public hostkit::FormulaDefinitionBase {
public:
    // Holds no state of its own: the running flag, the error text and the parameters are all in
    // the BenchFormula that contains it.
    class Instance : public hostkit::CalculationBase {
    public:
        explicit Instance(BenchFormula& formula) : formula_(formula) {}
        // Unlike BenchCalculation, an unknown name is not created here: the caller gets null and
        // E_FAIL. A parameter that is found carries a reference for the caller to release.
        HRESULT STDMETHODCALLTYPE GetParameterByName(BSTR name, ICalcParameter** result) override {
            const UINT length = SysStringLen(name);
            for (FormulaParameter* parameter : formula_.parameters) {
                if (parameter->wide.matches(name, length)) {
                    parameter->AddRef();
                    *result = parameter;
                    return S_OK;
                }
            }
            *result = nullptr;
            return E_FAIL;
        }
        HRESULT STDMETHODCALLTYPE get_Parameters(IParameterCollection** result) override {
            formula_.collection.AddRef();
            *result = &formula_.collection;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Execute() override {
            // The flag must cover the whole call: while it is set, stores mark their parameters as
            // written and GetInstance hands out nothing. The instance passes itself as the host,
            // so names in the formula's script resolve through GetParameterByName above.
            formula_.running = true;
            execute_zentrel_exx(this, 0, formula_.script.c_str(), 0, 0);
            formula_.running = false;
            // The run's outcome is taken from the text that put_ErrorMessage left in failed, so an
            // empty message means success.
            return formula_.failed.empty() ? S_OK : E_FAIL;
        }
        HRESULT STDMETHODCALLTYPE put_ErrorMessage(BSTR text) override {
            formula_.failed = ansiFromBstr(text);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE put_ErrorPosition(LONG) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* text) override {
            *text = formula_.failed.empty() ? nullptr : bstrFromAnsi(formula_.failed.c_str());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE EndUse() override { return S_OK; }

    private:
        BenchFormula& formula_;
    };

    // collection and instance are bound while the vector is still empty; they keep references, so
    // they see the parameters added below. With X and K given, the order is ReturnValue, X, K.
    BenchFormula(std::string formulaName, std::string formulaScript,
                 const std::vector<std::pair<std::string, SHORT>>& given)
        : name(std::move(formulaName)), script(std::move(formulaScript)), collection(parameters),
          instance(*this) {
        parameters.push_back(new FormulaParameter("ReturnValue", kDirectionOutput, &running));
        for (const auto& [parameterName, direction] : given) {
            parameters.push_back(new FormulaParameter(parameterName, direction, &running));
        }
    }
    ~BenchFormula() override {
        // Drops the reference kept since construction; those handed out by Item and
        // GetParameterByName belong to their callers.
        for (FormulaParameter* parameter : parameters) parameter->Release();
    }

    const std::string name;
    const std::string script;
    // Must stay declared before collection, which is initialised with a reference to it.
    std::vector<FormulaParameter*> parameters;
    FormulaParameters collection;
    Instance instance;
    bool running = false;
    std::string failed;

    // A request made during a run succeeds with a null instance, so callers must test the pointer
    // as well as the result. Otherwise the written flags and the error are reset for the next run,
    // while the parameters' values stay as they were.
    HRESULT STDMETHODCALLTYPE GetInstance(ICalculation** result, LONG) override {
        if (running) {
            *result = nullptr;
            return S_OK;
        }
        for (FormulaParameter* parameter : parameters) parameter->written = 0;
        failed.clear();
        instance.AddRef();
        *result = &instance;
        return S_OK;
    }
};

// A host whose libraries hold the one formula.
class FormulaHost : public BenchCalculation {
public:
    explicit FormulaHost(BenchFormula& formula) : formula_(formula) {}
    HRESULT STDMETHODCALLTYPE FindFormula(BSTR name, IFormulaDefinition** definition,
                                          LONG* several) override {
        *several = 0;
        // Compared without regard to case, so "SCALE" finds a formula named "Scale".
        if (!sameAscii(formula_.name, name, SysStringLen(name))) {
            *definition = nullptr;
            return E_FAIL;
        }
        formula_.AddRef();
        *definition = &formula_;
        return S_OK;
    }

private:
    BenchFormula& formula_;
};

// An object with two numeric properties, and a list of numbers as its default member's
// elements (from 1).
class BenchObject : public hostkit::ComObject<IDispatch> {
public:
    double value = 0;
    double scale = 1;
    std::vector<double> elements;

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                            DISPID* ids) override {
        // The length is read from the BSTR's prefix, so names[0] has to be a real BSTR. Only this
        // first name is looked up; the ids given, 1 and 2, are the cases Invoke answers.
        const UINT length = SysStringLen(names[0]);
        if (sameAscii("Value", names[0], length)) {
            *ids = 1;
        } else if (sameAscii("Scale", names[0], length)) {
            *ids = 2;
        } else {
            return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        double answer = 0;
        switch (member) {
        // Member 0 is the automation default member, the one an indexed read such as OBJ[2] uses.
        // The index is read as a LONG.
        case 0: {
            const LONG index = params->rgvarg[0].lVal;
            if (params->cArgs != 1 || index < 1 || static_cast<size_t>(index) > elements.size()) {
                return DISP_E_BADINDEX;
            }
            // With the elements 0.5, 1.25 and 2.0, index 2 reads elements[1] and gives 1.25, the
            // amount runObject expects to be added to OUT2.
            answer = elements[static_cast<size_t>(index - 1)];
            break;
        }
        case 1: answer = value; break;
        case 2: answer = scale; break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        // A caller that discards the value may pass null. The VARIANT is overwritten without being
        // cleared, so it must not own anything on entry.
        if (result != nullptr) {
            result->vt = VT_R8;
            result->dblVal = answer;
        }
        return S_OK;
    }
};

}  // namespace bench

#endif
