// This subsystem's sources replace this file as they arrive.
namespace qv::exchange { void placeholder() {} }
