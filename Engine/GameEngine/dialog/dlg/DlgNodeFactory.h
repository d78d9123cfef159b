// DlgNodeFactory: makes a node of one kind with its defaults. Each node kind
// has one static factory object, a DlgNodeFactory<Kind>-derived class named
// after the kind (DlgNodeFactoryChoices ...), reached through the kind's
// record (DlgNodeClassInfo::mpFactory) and its static accessor.
//
// Threads: any thread that may create nodes.
#pragma once

#include <new>

#include "handles/Ptr.h"

class DlgNode;

class DlgNodeFactory {
 public:
  virtual ~DlgNodeFactory() = default;
  // A new node of the kind (main heap) with its defaults, then Initialize;
  // out is null when it cannot be made.
  virtual void CreateNode(Ptr<DlgNode>& out) = 0;
};

inline void PtrRefCountHook(DlgNodeFactory*, int) {}  // static factory objects

template <class Node>
class DlgNodeFactoryOf : public DlgNodeFactory {
 public:
  void CreateNode(Ptr<DlgNode>& out) override {
    Node* node = new (std::nothrow) Node();
    out = node;
    if (node) node->Initialize();
  }
};
