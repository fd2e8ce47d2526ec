function Half takes real value returns real
    return value / 2.0
endfunction

constant function Clamp takes integer v, integer low, integer high returns integer
    local integer r = v
    if r < low then
        set r = low
    elseif r > high then
        set r = high
    endif
    return r
endfunction

function Tick takes nothing returns nothing
    local actor a = GetTriggeringActor()
    local integer id = GetFactionId(GetActorOwner(a))
    local string s = "id " + IntToStr(id)
    local integer array seen
    set seen[id] = Clamp(id, 0, 15)
    debug call Log(s + "\n")
endfunction

function Start takes nothing returns nothing
    call ClockStart(CreateClock(), Half(1.5), true, function Tick)
endfunction
