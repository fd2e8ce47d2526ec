function main takes nothing returns nothing
    local player p = GetOwningPlayer(null)
    if p = null then
    endif
endfunction
