# The error of each result of intel_bid128 in units of the 34th significant digit of the exact
# value (mpmath at 300 bits), and how many are correctly rounded.
import collections
import mpmath
mpmath.mp.prec = 300
from mpmath import mpf
worst = collections.defaultdict(float); tot=collections.Counter(); cr=collections.Counter()
def ulp34(v):
    if v == 0: return mpf(0)
    e = mpmath.floor(mpmath.log10(abs(v)))
    return mpf(10)**(e-33)
for line in open('results.txt'):
    fn,x,y,r = line.split()
    X=mpf(x); Y=mpf(y)
    if r.startswith('+NaN') or 'Inf' in r or 'NaN' in r: continue
    R=mpf(r.replace('+',''))
    f={'exp':lambda:mpmath.exp(X),'log':lambda:mpmath.log(X),'log10':lambda:mpmath.log10(X),'exp10':lambda:mpf(10)**X,
       'sin':lambda:mpmath.sin(X),'cos':lambda:mpmath.cos(X),'tan':lambda:mpmath.tan(X),'asin':lambda:mpmath.asin(X),
       'acos':lambda:mpmath.acos(X),'atan':lambda:mpmath.atan(X),'pow':lambda:Y**X,'tgamma':lambda:mpmath.gamma(X),
       'sqrt':lambda:mpmath.sqrt(X),'div':lambda:Y/X,'mul':lambda:Y*X,'add':lambda:Y+X}[fn]
    exact=f()
    u=ulp34(exact)
    if u == 0: continue
    err=abs(R-exact)/u
    worst[fn]=max(worst[fn],float(err)); tot[fn]+=1
    if err<=0.5: cr[fn]+=1
for fn in worst: print(f"{fn:7s} max {worst[fn]:.3f} units of the 34th digit, correctly rounded {cr[fn]}/{tot[fn]}")
