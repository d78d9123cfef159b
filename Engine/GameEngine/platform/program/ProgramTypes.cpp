// ProgramTypes: the getters of the program's own start-up types.
#include "platform/program/ProgramTypes.h"

#include "animation/playback/MixerFactories.h"
#include "platform/program/InputMapper.h"
#include "types/EngineTypeRegistration.h"

void ConnectProgramTypes() {
  ProgramTypeGetters getters;
  getters.mpInputMapperEventMapping = &GetTypeDescription<InputMapper::EventMapping>;
  getters.mpInputMapperHandle = &RegisterHandleMixerFactory<InputMapper>;
  SetProgramTypeGetters(getters);
}
