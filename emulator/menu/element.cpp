// The element tree: plain fields set by the mod, children, click and update events.
#include "emulator/menu/menu.h"

#include <utility>

namespace emu::menu {

Element::Element(Menu& menu, std::string elementName, Element* parentElement) : m_menu(menu), m_parent(parentElement) {
    name = std::move(elementName);
}

IContainer* Element::AddChild(const char* childName) {
    if (childName == nullptr) {
        m_menu.ReportError(ErrorKind::Usage, "AddChild without a name under '" + name + "'");
        childName = "";
    }
    m_children.push_back(std::make_unique<Element>(m_menu, childName, this));
    return m_children.back().get();
}

void Element::AddOnClick(std::function<void()> onClick) { m_onClick.Add(std::move(onClick)); }

void Element::AddOnUpdate(std::function<void()> onUpdate) { m_onUpdate.Add(std::move(onUpdate)); }

bool Element::IsShown() const {
    for (const Element* element = this; element != nullptr; element = element->m_parent) {
        if (!element->visible) return false;
    }
    return true;
}

const Element* Element::Find(const std::string& elementName) const {
    if (name == elementName) return this;
    for (const auto& child : m_children) {
        if (const Element* found = child->Find(elementName)) return found;
    }
    return nullptr;
}

Element* Element::Find(const std::string& elementName) {
    return const_cast<Element*>(static_cast<const Element&>(*this).Find(elementName));
}

void Element::RaiseClick() { m_onClick.Raise(m_menu, "element click"); }

void Element::RaiseUpdate() {
    m_onUpdate.Raise(m_menu, "element update");
    // Children added by a listener are part of the tree from now on; index access stays valid
    // while the list grows because the children are held by pointer.
    for (size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->RaiseUpdate();
    }
}

}  // namespace emu::menu
