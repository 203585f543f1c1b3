// The colour lookup's layout set for one scope and put back after it.
#pragma once

#include "color/color_table.h"

namespace testing_support {

class LayoutScope {
  public:
    explicit LayoutScope(LookupLayout layout) : m_old(CColorTable::Layout()) {
        CColorTable::SetLayout(layout);
    }
    ~LayoutScope() { CColorTable::SetLayout(m_old); }

  private:
    LookupLayout m_old;
};

}  // namespace testing_support
