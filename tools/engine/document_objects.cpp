#include "document_objects.h"

namespace engine {
namespace {

hostkit::Variant variantOf(const HostValue& value) {
    VARIANT converted;
    VariantInit(&converted);
    toVariant(value, &converted);
    hostkit::Variant held(converted);
    VariantClear(&converted);
    return held;
}

// An object whose properties are the document's, each read and written by name (any case)
// with no arguments; it has no methods.
class PropertyBag final : public hostkit::Automation<hostkit::DispatchBase> {
public:
    explicit PropertyBag(const std::vector<std::pair<std::string, HostValue>>& properties)
        : Automation(objectCensus(), membersOf(properties)) {
        for (const auto& property : properties) values_.push_back(variantOf(property.second));
    }

protected:
    HRESULT call(const hostkit::MemberCall& invoked, VARIANT* result, UINT*) override {
        if (invoked.member < 1 || static_cast<size_t>(invoked.member) > values_.size()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (!invoked.arguments.empty()) return DISP_E_BADPARAMCOUNT;
        hostkit::Variant& held = values_[static_cast<size_t>(invoked.member) - 1];
        if (invoked.put) {
            held = hostkit::Variant(*invoked.value);
        } else {
            give(result, held.get());
        }
        return S_OK;
    }

private:
    static Members membersOf(const std::vector<std::pair<std::string, HostValue>>& properties) {
        Members members;
        for (size_t i = 0; i < properties.size(); ++i) {
            members.emplace_back(properties[i].first, static_cast<DISPID>(i + 1));
        }
        return members;
    }

    std::vector<hostkit::Variant> values_;  // property i is values_[i - 1]
};

// Takes over the reference new gave.
hostkit::Variant adopt(IDispatch* made) {
    hostkit::Variant held = hostkit::Variant::object(made);
    made->Release();
    return held;
}

hostkit::Variant elementOf(const ListElement& element) {
    if (element.plain) return variantOf(element.value);
    return adopt(new hostkit::HostValue(objectCensus(), variantOf(element.value), element.level,
                                        element.status, element.timestamp));
}

}  // namespace

hostkit::Census& objectCensus() {
    // Never destroyed: an object the library or a test still holds may go after static
    // destruction has begun.
    static hostkit::Census* const census = new hostkit::Census;
    return *census;
}

hostkit::Variant makeObject(const DocumentObject& object) {
    if (object.kind == DocumentObject::Kind::Properties) {
        return adopt(new PropertyBag(object.properties));
    }
    std::vector<hostkit::Variant> elements;
    elements.reserve(object.elements.size());
    for (const ListElement& element : object.elements) elements.push_back(elementOf(element));
    return adopt(new hostkit::ValueList(objectCensus(), std::move(elements)));
}

}  // namespace engine
