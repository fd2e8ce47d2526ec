// A small natives file: the object types and engine functions the demo uses.
type agent extends handle
type unit extends agent
type player extends handle
type timer extends agent

native GetOwningPlayer takes unit whichUnit returns player
native GetPlayerId takes player whichPlayer returns integer
native CreateTimer takes nothing returns timer
native TimerStart takes timer whichTimer, real timeout, boolean periodic, code handlerFunc returns nothing
native I2S takes integer i returns string
native DisplayText takes player toPlayer, string message returns nothing
constant native GetTriggerUnit takes nothing returns unit
