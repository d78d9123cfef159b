// The voice speaker (VoiceSpeaker.h).
#include "sound/VoiceSpeaker.h"

Symbol GetVoiceSpeakerDialogEvent(Agent*, ChoreResource*) { return Symbol(); }
