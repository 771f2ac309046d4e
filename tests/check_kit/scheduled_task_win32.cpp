// A one-shot SYSTEM task of the Task Scheduler (scheduled_task_win32.h).
#include "scheduled_task_win32.h"

#include <oleauto.h>
#include <taskschd.h>

namespace {

// Releases a COM interface on every path out.
template <typename Interface>
class ComOwner {
 public:
  ComOwner() = default;
  ~ComOwner() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComOwner(const ComOwner&) = delete;
  ComOwner& operator=(const ComOwner&) = delete;
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  Interface** receive() { return &pointer_; }
  void** receiveVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : text_(SysAllocString(text.c_str())) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

VARIANT Empty() {
  VARIANT value;
  VariantInit(&value);
  return value;
}

// Records the first failing call.
bool Step(TaskStep& step, const char* call, HRESULT result) {
  if (SUCCEEDED(result)) return true;
  step.failedStep = call;
  step.error = result;
  return false;
}

bool RootFolder(TaskStep& step, ComOwner<ITaskService>& service, ComOwner<ITaskFolder>& root) {
  return Step(step, "CoCreateInstance(TaskScheduler)",
              CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                               service.receiveVoid())) &&
         Step(step, "ITaskService::Connect", service->Connect(Empty(), Empty(), Empty(), Empty())) &&
         Step(step, "ITaskService::GetFolder", service->GetFolder(Bstr(L"\\"), root.receive()));
}

}  // namespace

TaskStep RegisterAndStartSystemTask(const std::wstring& name, const std::wstring& program, const std::wstring& arguments,
                                    const std::wstring& workingFolder) {
  TaskStep step;
  ComOwner<ITaskService> service;
  ComOwner<ITaskFolder> root;
  ComOwner<ITaskDefinition> definition;
  ComOwner<ITaskSettings> settings;
  ComOwner<IActionCollection> actions;
  ComOwner<IAction> action;
  ComOwner<IExecAction> exec;
  ComOwner<IRegisteredTask> registered;
  ComOwner<IRunningTask> running;
  if (!RootFolder(step, service, root) ||
      !Step(step, "ITaskService::NewTask", service->NewTask(0, definition.receive())) ||
      !Step(step, "ITaskDefinition::get_Settings", definition->get_Settings(settings.receive())) ||
      !Step(step, "ITaskSettings::put_DisallowStartIfOnBatteries", settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE)) ||
      !Step(step, "ITaskSettings::put_StopIfGoingOnBatteries", settings->put_StopIfGoingOnBatteries(VARIANT_FALSE)) ||
      !Step(step, "ITaskSettings::put_ExecutionTimeLimit", settings->put_ExecutionTimeLimit(Bstr(L"PT10M"))) ||
      !Step(step, "ITaskDefinition::get_Actions", definition->get_Actions(actions.receive())) ||
      !Step(step, "IActionCollection::Create", actions->Create(TASK_ACTION_EXEC, action.receive())) ||
      !Step(step, "IAction::QueryInterface(IExecAction)", action->QueryInterface(IID_IExecAction, exec.receiveVoid())) ||
      !Step(step, "IExecAction::put_Path", exec->put_Path(Bstr(program))) ||
      !Step(step, "IExecAction::put_Arguments", exec->put_Arguments(Bstr(arguments))) ||
      !Step(step, "IExecAction::put_WorkingDirectory", exec->put_WorkingDirectory(Bstr(workingFolder)))) {
    return step;
  }
  VARIANT system = Empty();
  system.vt = VT_BSTR;
  system.bstrVal = SysAllocString(L"SYSTEM");
  const HRESULT made = root->RegisterTaskDefinition(Bstr(name), definition.get(), TASK_CREATE, system, Empty(),
                                                    TASK_LOGON_SERVICE_ACCOUNT, Empty(), registered.receive());
  VariantClear(&system);
  if (!Step(step, "ITaskFolder::RegisterTaskDefinition", made) ||
      !Step(step, "IRegisteredTask::Run", registered->Run(Empty(), running.receive()))) {
    return step;
  }
  step.done = true;
  return step;
}

TaskStep DeleteTask(const std::wstring& name) {
  TaskStep step;
  ComOwner<ITaskService> service;
  ComOwner<ITaskFolder> root;
  if (!RootFolder(step, service, root)) return step;
  const HRESULT deleted = root->DeleteTask(Bstr(name), 0);
  ComOwner<IRegisteredTask> still;
  if (SUCCEEDED(root->GetTask(Bstr(name), still.receive()))) {
    Step(step, "ITaskFolder::DeleteTask", FAILED(deleted) ? deleted : E_FAIL);
    return step;
  }
  step.done = true;
  return step;
}
