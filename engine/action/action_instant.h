/*
 * Declares actions that take effect in one update call and store only the settings needed to
 * repeat it. The call actions split the work in two: update is the entry point and the virtual
 * execute makes the call, so CallFuncN changes the call without touching update.
 */
#pragma once
// Instant actions: visibility, placement, calls and removal.
#include <functional>

#include "engine/action/action.h"
#include "engine/math/vec.h"

namespace engine {

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    // Returns the common base because the reverse is a Hide, which is not a Show.
    ActionInstant* reverse() const override;
    Show* clone() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    void update(float t) override;
    Place* reverse() const override;
    Place* clone() const override;

private:
    Vec2 _position;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    void update(float t) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

private:
    bool _cleanup = true;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);
    bool initWithFunction(const std::function<void()>& func);
    void update(float t) override;
    CallFunc* reverse() const override;
    CallFunc* clone() const override;
    // Override this instead of update to change how the function is called. An empty function is
    // skipped.
    virtual void execute();

protected:
    // Not used by CallFuncN, which keeps its function in _functionN.
    std::function<void()> _function;
};

// Calls its function with the target node.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);
    // Hides the CallFunc version instead of overriding it, as the parameter type differs. An init
    // through a CallFunc pointer would fill _function, which execute does not read here.
    bool initWithFunction(const std::function<void(Node*)>& func);
    CallFuncN* clone() const override;
    void execute() override;

private:
    std::function<void(Node*)> _functionN;
};

}  // namespace engine
